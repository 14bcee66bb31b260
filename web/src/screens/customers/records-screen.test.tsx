import { act, fireEvent, render, screen, within } from "@testing-library/react";
import { matchesSearch } from "@korvane/ui";
import { useState } from "react";
import { describe, expect, it } from "vitest";
import { RecordsScreen, type RecordTexts } from "./records-screen";

interface Note {
  id: string;
  title: string;
}

const texts: RecordTexts = {
  screenTitle: "Notlar",
  newButton: "Yeni not",
  emptyTitle: "Henüz not yok",
  emptyText: "",
  listLabel: "Notlar",
  searchPlaceholder: "Not ara",
  noMatch: "Aramayla eşleşen not yok",
  deleteToast: "Not silindi",
  dialogTitle: "Not silinsin mi?",
  dialogText: (label) => `${label} silinir.`,
};

function Harness({ initial }: { initial: Note[] }) {
  const [records, setRecords] = useState(initial);
  let n = 0;
  return (
    <RecordsScreen<Note>
      texts={texts}
      widthKey="notlar"
      records={records}
      setRecords={(update) => setRecords(update)}
      matches={(note, query) => matchesSearch(query, note.title)}
      row={(note) => ({ title: note.title || "Adsız", subtitle: "" })}
      label={(note) => note.title}
      create={() => ({ id: `new-${++n}`, title: "" })}
      detail={({ record, justCreated, onChange, onDelete }) => (
        <div>
          <input aria-label="Başlık" autoFocus={justCreated} value={record.title} onChange={(e) => onChange({ title: e.currentTarget.value })} />
          <button onClick={onDelete}>Sil</button>
        </div>
      )}
    />
  );
}

describe("record screens", () => {
  it("a new record clears the search, is selected and gets the focus", () => {
    render(<Harness initial={[{ id: "a", title: "Acme" }, { id: "b", title: "Beta" }]} />);
    fireEvent.change(screen.getByPlaceholderText("Not ara"), { target: { value: "beta" } });
    fireEvent.click(screen.getByRole("button", { name: "Yeni not" }));
    expect((screen.getByPlaceholderText("Not ara") as HTMLInputElement).value).toBe("");
    const title = screen.getByLabelText("Başlık") as HTMLInputElement;
    expect(title.value).toBe("");
    expect(document.activeElement).toBe(title);
  });

  it("deleting the last visible record of a filtered list leaves no selection", async () => {
    render(<Harness initial={[{ id: "a", title: "Acme" }, { id: "b", title: "Beta" }]} />);
    fireEvent.change(screen.getByPlaceholderText("Not ara"), { target: { value: "beta" } });
    fireEvent.click(screen.getByRole("button", { name: "Sil" }));
    const dialog = await screen.findByRole("alertdialog");
    expect(within(dialog).getByText("Beta silinir.")).toBeTruthy();
    act(() => fireEvent.click(within(dialog).getByRole("button", { name: "Sil" })));
    expect(await screen.findByText("Aramayla eşleşen not yok")).toBeTruthy();
  });
});
