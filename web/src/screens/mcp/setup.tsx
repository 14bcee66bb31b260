// "Kurulum": writes Korvane's server entry into the agent clients' configuration files, and gives
// the snippet and the command for the clients that are not in the catalogue.
import { isDesktopApp } from "@korvane/framework";
import { Button, SettingsDisclosure, SettingsRow, SettingsSection, SettingsValue, sx, toast } from "@korvane/ui";
import { useQuery, useQueryClient } from "@tanstack/react-query";
import { useState } from "react";
import { mcpAgentsAdd, mcpAgentsRemove } from "../../mcp/native";
import { DEFAULT_BRIDGE_PATH, claudeAddCommand, manualConfigJson } from "../../mcp/snippets";
import { gibErrorText } from "../../portal/catalog";
import {
  agentToasts,
  bridgeState,
  displayConfigPath,
  groupAgents,
  readResults,
  setupWarning,
  type AgentAction,
  type AgentStatus,
  type ScreenStatus,
  type ToastSpec,
} from "./model";
import { mcpAgentsQuery } from "./queries";
import { styles } from "./styles";

function showToast(spec: ToastSpec) {
  if (spec.kind === "error") toast.error(spec.message);
  else toast.success(spec.message, spec.description === undefined ? undefined : { description: spec.description });
}

async function copyText(text: string, done: string) {
  try {
    await navigator.clipboard.writeText(text);
    toast.success(done);
  } catch {
    toast.error("Panoya kopyalanamadı. Tekrar dene.");
  }
}

function AgentRow({
  agent,
  home,
  busy,
  canAdd,
  onRun,
}: {
  agent: AgentStatus;
  home: string;
  busy: boolean;
  canAdd: boolean;
  onRun: (ids: string[], action: AgentAction) => void;
}) {
  const hint =
    agent.error !== null ? (
      <span {...sx(styles.error)}>{agent.error}</span>
    ) : (
      <code {...sx(styles.code)}>{displayConfigPath(agent.configPath, home)}</code>
    );
  return (
    <SettingsRow label={agent.name} hint={hint}>
      <span data-agent-state {...sx(styles.indicator)}>
        <span aria-hidden="true" {...sx(styles.dot, agent.ourServerInstalled && styles.dotOn)} />
        {agent.ourServerInstalled ? "Ekli" : "Ekli değil"}
      </span>
      {agent.ourServerInstalled ? (
        <Button variant="outline" disabled={busy} onClick={() => onRun([agent.id], "remove")}>
          Kaldır
        </Button>
      ) : (
        <Button variant="outline" disabled={busy || !canAdd} onClick={() => onRun([agent.id], "add")}>
          Ekle
        </Button>
      )}
    </SettingsRow>
  );
}

export function SetupSection({ status }: { status: ScreenStatus | undefined }) {
  const inApp = isDesktopApp();
  const queryClient = useQueryClient();
  const agentsQuery = useQuery(mcpAgentsQuery());
  const [busy, setBusy] = useState<ReadonlySet<string>>(new Set());
  const bridge = bridgeState(status);
  const warning = setupWarning(inApp, status, bridge);
  const agents = agentsQuery.data ?? [];
  const { installed, missing } = groupAgents(agents);
  const lacking = installed.filter((a) => !a.ourServerInstalled);

  async function run(ids: string[], action: AgentAction) {
    setBusy((current) => new Set([...current, ...ids]));
    try {
      const answer = action === "add" ? await mcpAgentsAdd(ids) : await mcpAgentsRemove(ids);
      for (const spec of agentToasts(action, readResults(answer), agents)) showToast(spec);
    } catch (error) {
      toast.error(gibErrorText(error));
    } finally {
      setBusy((current) => new Set([...current].filter((id) => !ids.includes(id))));
      void queryClient.invalidateQueries({ queryKey: mcpAgentsQuery().queryKey });
    }
  }
  const onRun = (ids: string[], action: AgentAction) => void run(ids, action);
  const row = (agent: AgentStatus) => (
    <AgentRow key={agent.id} agent={agent} home={status?.home ?? ""} busy={busy.has(agent.id)} canAdd={bridge.canAdd} onRun={onRun} />
  );
  const snippetPath = bridge.path ?? DEFAULT_BRIDGE_PATH;

  return (
    <>
      <SettingsSection
        title="Kurulum"
        description="Korvane’yi kullandığın yapay zekâ uygulamalarına ekle. Ayar dosyasının yedeğini alır, diğer ayarlarına dokunmaz. Korvane kapalıysa uygulama onu açar; MCP sunucusu açık olmalı."
      >
        {warning !== undefined && (
          <SettingsRow>
            <SettingsValue tone="warning">{warning}</SettingsValue>
          </SettingsRow>
        )}
        {agentsQuery.isError && (
          <SettingsRow>
            <SettingsValue tone="error">{gibErrorText(agentsQuery.error)}</SettingsValue>
          </SettingsRow>
        )}
        {agentsQuery.isSuccess && installed.length === 0 && (
          <SettingsRow>
            <SettingsValue tone="muted">
              Bu bilgisayarda bilinen bir uygulama bulunamadı. Diğer uygulamalar’dan ekleyebilirsin.
            </SettingsValue>
          </SettingsRow>
        )}
        {installed.length > 0 && (
          <SettingsRow
            label={`${installed.length} uygulama bulundu`}
            hint={lacking.length === 0 ? "Bulunan uygulamaların hepsinde ekli" : "Bu bilgisayarda bulunan uygulamaların hepsine ekler"}
          >
            <Button
              disabled={!bridge.canAdd || lacking.length === 0 || installed.some((a) => busy.has(a.id))}
              onClick={() => onRun(lacking.map((a) => a.id), "add")}
            >
              Tümünü ekle
            </Button>
          </SettingsRow>
        )}
        {installed.map(row)}
      </SettingsSection>
      {missing.length > 0 && (
        <SettingsDisclosure label="Diğer uygulamalar" hint={`${missing.length} uygulama`}>
          <SettingsSection
            title="Bulunamayanlar"
            description="Bu bilgisayarda bulunamadılar. Eklersen Korvane ayar dosyasını oluşturur; uygulamayı kurduğunda Korvane hazır olur."
          >
            {missing.map(row)}
          </SettingsSection>
        </SettingsDisclosure>
      )}
      <SettingsDisclosure label="Elle ekle" hint="Listede olmayan uygulamalar için">
        <SettingsSection
          title="Köprü girdisi"
          description="Uygulamanın MCP ayarına bu girdiyi ekle. Ayar dosyasına erişim anahtarı yazılmaz."
        >
          <SettingsRow align="top">
            <pre data-snippet="json" {...sx(styles.block)}>
              {manualConfigJson(snippetPath)}
            </pre>
            <Button
              variant="outline"
              disabled={!bridge.canAdd}
              onClick={() => void copyText(manualConfigJson(snippetPath), "JSON kopyalandı")}
            >
              Kopyala
            </Button>
          </SettingsRow>
          <SettingsRow label="Claude Code komutu" hint="Terminalde çalıştıracağın komutu kopyalar">
            <Button
              variant="outline"
              disabled={!bridge.canAdd}
              onClick={() => void copyText(claudeAddCommand(snippetPath), "Komut kopyalandı. Terminalde çalıştır.")}
            >
              Komutu kopyala
            </Button>
          </SettingsRow>
        </SettingsSection>
      </SettingsDisclosure>
    </>
  );
}
