// The MCP screen: the server and permission switches, the agent set-up, the tools, the agents'
// recent calls and the clients that connected.
import { isDesktopApp } from "@korvane/framework";
import { Badge, Screen, SettingsRow, SettingsSection, SettingsValue, Switch, sx } from "@korvane/ui";
import { useQuery } from "@tanstack/react-query";
import { TOOL_TITLES, type ToolTitle, updateMcpSettings, useMcpServerState, useMcpSettings } from "../../mcp/store";
import { useStore } from "../../store";
import { ActivitySection } from "./activity";
import { ALLOW_ACTIONS_LABEL, formatClock, type ScreenStatus } from "./model";
import { mcpStatusQuery } from "./queries";
import { SetupSection } from "./setup";
import { styles } from "./styles";

function ServerSection() {
  const { enabled } = useMcpSettings();
  const server = useMcpServerState();
  const company = useStore().activeEntity.name;
  return (
    <SettingsSection
      title="MCP sunucusu"
      description="Claude, Cursor gibi yapay zekâ uygulamaları Korvane üzerinden faturalarını listeleyebilir, müşterilerini görebilir ve taslak oluşturabilir. Onaylamak ve silmek için İzinler’deki anahtarı açman gerekir. Pencereyi kapatınca Korvane menü çubuğunda çalışmaya devam eder; ajan çağırınca kapalı Korvane arka planda açılır."
    >
      <SettingsRow label="MCP" hint="Korvane kapalıyken de çalışır, yalnızca bu bilgisayardan bağlanılabilir">
        <Switch
          aria-label="MCP sunucusu"
          checked={enabled}
          disabled={!isDesktopApp()}
          onCheckedChange={(checked) => updateMcpSettings({ enabled: checked })}
        />
      </SettingsRow>
      {server.kind === "starting" && (
        <SettingsRow label="Durum">
          <SettingsValue tone="muted">Başlatılıyor…</SettingsValue>
        </SettingsRow>
      )}
      {server.kind === "failed" && (
        <SettingsRow label="Durum">
          <SettingsValue tone="error">{server.message}</SettingsValue>
        </SettingsRow>
      )}
      <SettingsRow label="Şirket" hint="Ajan başka bir şirket seçmezse araçlar bu şirketle çalışır">
        <SettingsValue>{company}</SettingsValue>
      </SettingsRow>
    </SettingsSection>
  );
}

function PermissionSection() {
  const { allowActions } = useMcpSettings();
  return (
    <SettingsSection
      title="İzinler"
      description="Kapalıyken ajanlar faturalarını okur, taslak hazırlar, müşteri ve hizmet ekler. Açınca telefonuna gelen SMS şifresini ajana yazarak fatura onaylatabilirsin; ajan taslak, müşteri ve hizmet de silebilir, firma bilgilerini değiştirebilir."
    >
      <SettingsRow
        label={ALLOW_ACTIONS_LABEL}
        hint="Her onay için SMS şifresini sen verirsin. Ajan bir şey onayladığında ya da sildiğinde Korvane haber verir."
      >
        <Switch
          aria-label={ALLOW_ACTIONS_LABEL}
          checked={allowActions}
          onCheckedChange={(checked) => updateMcpSettings({ allowActions: checked })}
        />
      </SettingsRow>
    </SettingsSection>
  );
}

function ToolsSection() {
  const { allowActions } = useMcpSettings();
  const tools: [string, ToolTitle][] = Object.entries(TOOL_TITLES);
  return (
    <SettingsSection
      title="Araçlar"
      description={`İşaretli araçlar yalnızca “${ALLOW_ACTIONS_LABEL}” açıkken çalışır. Araçlar seçili şirketle çalışır; ajan başka bir şirketi adıyla seçebilir, Korvane’deki seçim değişmez.`}
    >
      {tools.map(([name, tool]) => (
        <SettingsRow key={name} label={tool.title} hint={tool.description}>
          {tool.gated &&
            (allowActions ? <Badge variant="secondary">İzin verildi</Badge> : <Badge variant="warning">İzin gerekir</Badge>)}
          <code {...sx(styles.code)}>{name}</code>
        </SettingsRow>
      ))}
    </SettingsSection>
  );
}

function ClientsSection({ status }: { status: ScreenStatus | undefined }) {
  if (!status || status.clients.length === 0) return null;
  return (
    <SettingsSection title="Bağlanan uygulamalar">
      {status.clients.map((client, index) => (
        <SettingsRow key={`${index}:${client.name}`} label={client.name} hint={`Son görülme ${formatClock(client.lastSeen)}`}>
          <SettingsValue tone="muted">{client.version}</SettingsValue>
        </SettingsRow>
      ))}
    </SettingsSection>
  );
}

export function McpPage() {
  const status = useQuery(mcpStatusQuery()).data;
  return (
    <Screen title="MCP">
      <div {...sx(styles.page)}>
        <ServerSection />
        <PermissionSection />
        <SetupSection status={status} />
        <ToolsSection />
        <ActivitySection />
        <ClientsSection status={status} />
      </div>
    </Screen>
  );
}

export { McpPage as component };
