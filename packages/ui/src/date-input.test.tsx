import { render, screen, waitFor } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { useState } from "react";
import { afterAll, beforeAll, describe, expect, it, vi } from "vitest";
import { CalendarDate, DATE_INPUT_HINT } from "./calendar-date.ts";
import { DateInput, type DateInputProps } from "./date-input.tsx";
import { parseTurkishDate } from "./turkish-date.ts";

// happy-dom announces every selection collapse, even to the same place; the date segments collapse the selection
// on each announcement, so the two would ping-pong until the stack runs out. Browsers announce only real changes.
const dispatch = document.dispatchEvent;
beforeAll(() => {
  document.dispatchEvent = (event: Event) => (event.type === "selectionchange" ? true : dispatch.call(document, event));
});
afterAll(() => {
  document.dispatchEvent = dispatch;
});

function Harness(props: Partial<DateInputProps> & { onReport?: (date: CalendarDate | null) => void }) {
  const { onReport, ...rest } = props;
  const [value, setValue] = useState<CalendarDate | null>(null);
  return (
    <>
      <DateInput
        aria-label="Fatura tarihi"
        {...rest}
        value={value}
        onChange={(next) => {
          setValue(next);
          onReport?.(next);
        }}
      />
      <button type="button">başka</button>
    </>
  );
}

describe("DateInput", () => {
  it("holds a two-digit year until Enter, then reports it in this century", async () => {
    const user = userEvent.setup();
    const onReport = vi.fn();
    render(<Harness onReport={onReport} />);
    const [day] = screen.getAllByRole("spinbutton");
    await user.click(day!);
    await user.keyboard("05");
    await user.keyboard("03");
    await user.keyboard("25");
    expect(onReport).not.toHaveBeenCalled();
    await user.keyboard("{Enter}");
    expect(onReport).toHaveBeenLastCalledWith(new CalendarDate(2025, 3, 5));
  });

  it("a three-digit year is committed on blur as it stands", async () => {
    const user = userEvent.setup();
    const onReport = vi.fn();
    render(<Harness onReport={onReport} />);
    await user.click(screen.getAllByRole("spinbutton")[0]!);
    await user.keyboard("0503202");
    expect(onReport).not.toHaveBeenCalled();
    await user.click(screen.getByRole("button", { name: "başka" }));
    expect(onReport).toHaveBeenLastCalledWith(new CalendarDate(202, 3, 5));
  });

  it("a letter opens the phrase box; Enter takes a readable date and refuses an unreadable one", async () => {
    const user = userEvent.setup();
    const onReport = vi.fn();
    render(
      <Harness
        onReport={onReport}
        parseText={(text, today) => parseTurkishDate(text, today, "past")}
        textHint={DATE_INPUT_HINT}
      />,
    );
    await user.click(screen.getAllByRole("spinbutton")[0]!);
    await user.keyboard("x");
    const box = await screen.findByRole("textbox", { name: "Tarihi yaz" });
    await waitFor(() => expect(box).toHaveFocus());
    expect(box).toHaveValue("x");
    await user.keyboard("{Enter}");
    expect(screen.getByText(`Tarihi anlayamadım. ${DATE_INPUT_HINT}`)).toBeInTheDocument();
    await user.clear(box);
    await user.type(box, "31.02");
    await user.keyboard("{Enter}");
    expect(onReport).not.toHaveBeenCalled();
    await user.clear(box);
    await user.type(box, "1.1.2024");
    expect(screen.getByText(/1 Oca 2024, Pazartesi/u)).toBeInTheDocument();
    await user.keyboard("{Enter}");
    expect(onReport).toHaveBeenLastCalledWith(new CalendarDate(2024, 1, 1));
    await waitFor(() => expect(screen.queryByRole("textbox", { name: "Tarihi yaz" })).toBeNull());
  });

  it("a parsed date past the maximum is shown with the limit and Enter does nothing", async () => {
    const user = userEvent.setup();
    const onReport = vi.fn();
    render(
      <Harness
        onReport={onReport}
        maxValue={new CalendarDate(2024, 12, 31)}
        parseText={(text, today) => parseTurkishDate(text, today, "past")}
        presets={[{ label: "Gelecek yıl", date: () => new CalendarDate(2025, 6, 1) }]}
      />,
    );
    await user.click(screen.getAllByRole("spinbutton")[0]!);
    await user.keyboard("+");
    const box = await screen.findByRole("textbox", { name: "Tarihi yaz" });
    await user.clear(box);
    await user.type(box, "1.6.2025");
    expect(screen.getByText("En geç 31 Ara 2024 seçebilirsin.")).toBeInTheDocument();
    await user.keyboard("{Enter}");
    expect(onReport).not.toHaveBeenCalled();
    expect(screen.getByRole("button", { name: "Gelecek yıl" })).toBeDisabled();
  });
});
