// "Ajan etkinliği": the newest agent tool calls, twenty at a time. Everything in a row came from an
// agent or from its arguments, so all of it is shown as text.
import { Button, SettingsDisclosure, SettingsRow, SettingsSection, SettingsValue, sx } from "@korvane/ui";
import { useState } from "react";
import { clearActivity, toolTitle, useActivity, type ActivityEntry } from "../../mcp/store";
import { ACTIVITY_PAGE, formatEntryTime, inputPreview, isLongInput } from "./model";
import { styles } from "./styles";

function EntryInput({ input, expanded, onToggle }: { input: string; expanded: boolean; onToggle: () => void }) {
  return (
    <SettingsDisclosure label="Girdi">
      <div {...sx(styles.stack)}>
        <pre data-slot="activity-input" {...sx(styles.block)}>
          {inputPreview(input, expanded)}
        </pre>
        {isLongInput(input) && (
          <div>
            <Button variant="ghost" onClick={onToggle}>
              {expanded ? "Daha az göster" : "Tümünü göster"}
            </Button>
          </div>
        )}
      </div>
    </SettingsDisclosure>
  );
}

function EntryRow({ entry, expanded, onToggle }: { entry: ActivityEntry; expanded: boolean; onToggle: () => void }) {
  const context = [entry.company, entry.summary].filter((part) => part !== undefined && part !== "").join(" · ");
  return (
    <SettingsRow fill align="top">
      <div data-slot="activity-entry" {...sx(styles.stack)}>
        <div {...sx(styles.line)}>
          <span>{toolTitle(entry.tool)}</span>
          <code {...sx(styles.code)}>{entry.tool}</code>
          <time dateTime={entry.at} {...sx(styles.small)}>
            {formatEntryTime(entry.at)}
          </time>
        </div>
        {context !== "" && <span {...sx(styles.small)}>{context}</span>}
        <span data-slot="activity-result" {...sx(styles.small, styles.lines, !entry.ok && styles.error)}>
          {entry.result}
        </span>
        {entry.input !== undefined && <EntryInput input={entry.input} expanded={expanded} onToggle={onToggle} />}
      </div>
    </SettingsRow>
  );
}

export function ActivitySection() {
  const entries = useActivity();
  const [shown, setShown] = useState(ACTIVITY_PAGE);
  const [expanded, setExpanded] = useState<ReadonlySet<string>>(new Set());
  const toggle = (id: string) =>
    setExpanded((current) => {
      const next = new Set(current);
      if (!next.delete(id)) next.add(id);
      return next;
    });

  return (
    <SettingsSection
      title="Ajan etkinliği"
      description="Son 200 çağrı, araca verilen girdiyle birlikte bu bilgisayarda tutulur. SMS şifreleri ve şifreler gizlenir."
    >
      {entries.length === 0 ? (
        <SettingsRow>
          <SettingsValue tone="muted">Henüz çağrı yok</SettingsValue>
        </SettingsRow>
      ) : (
        <>
          {entries.slice(0, shown).map((entry) => (
            <EntryRow key={entry.id} entry={entry} expanded={expanded.has(entry.id)} onToggle={() => toggle(entry.id)} />
          ))}
          <SettingsRow>
            {shown < entries.length && (
              <Button variant="outline" onClick={() => setShown((n) => n + ACTIVITY_PAGE)}>
                Daha fazla göster
              </Button>
            )}
            <Button variant="ghost" onClick={clearActivity}>
              Temizle
            </Button>
          </SettingsRow>
        </>
      )}
    </SettingsSection>
  );
}
