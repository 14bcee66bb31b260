import {
  Button,
  Dialog,
  DialogContent,
  DialogDescription,
  DialogHeader,
  DialogText,
  DialogTitle,
  SettingsRow,
  SettingsSection,
  SettingsValue,
  toast,
} from "@korvane/ui";
import { getVersion, openUrl, relaunch } from "@korvane/framework/app";
import { check, type Update } from "@korvane/framework/updater";
import { useEffect, useState } from "react";

export const SOURCE_REPOSITORY_URL = "https://github.com/korvane/korvane";

type UpdateState =
  | { kind: "idle" }
  | { kind: "checking" }
  | { kind: "current" }
  | { kind: "available"; update: Update }
  | { kind: "downloading"; progress?: number }
  | { kind: "failed"; message: string };

const percent = new Intl.NumberFormat("tr-TR", { style: "percent", maximumFractionDigits: 0 });

function updateStatus(state: UpdateState): { text: string; error?: boolean } | null {
  switch (state.kind) {
    case "checking":
      return { text: "Denetleniyor…" };
    case "current":
      return { text: "Korvane güncel" };
    case "available":
      return { text: `Yeni sürüm var: ${state.update.version}` };
    case "downloading":
      return { text: state.progress === undefined ? "İndiriliyor…" : `İndiriliyor, ${percent.format(state.progress)}` };
    case "failed":
      return { text: state.message, error: true };
    default:
      return null;
  }
}

// The licence texts are assets of the build, fetched the first time their dialog opens.
const licenceTexts = new Map<string, Promise<string>>();
function loadLicence(path: string): Promise<string> {
  let text = licenceTexts.get(path);
  if (!text) {
    text = fetch(path).then((response) => (response.ok ? response.text() : Promise.reject(new Error(String(response.status)))));
    text.catch(() => licenceTexts.delete(path));
    licenceTexts.set(path, text);
  }
  return text;
}

function LicenceDialog({ title, description, path, onClose }: { title: string; description: string; path: string; onClose: () => void }) {
  const [text, setText] = useState<string | null>(null);
  useEffect(() => {
    let current = true;
    loadLicence(path).then(
      (loaded) => current && setText(loaded),
      () => current && setText("Metin yüklenemedi. Tekrar dene."),
    );
    return () => {
      current = false;
    };
  }, [path]);
  return (
    <Dialog open onOpenChange={(open) => !open && onClose()}>
      <DialogContent size="text">
        <DialogHeader>
          <DialogTitle>{title}</DialogTitle>
          <DialogDescription>{description}</DialogDescription>
        </DialogHeader>
        <DialogText>{text ?? "Yükleniyor…"}</DialogText>
      </DialogContent>
    </Dialog>
  );
}

const LICENCES = {
  agpl: {
    title: "GNU Affero Genel Kamu Lisansı, sürüm 3",
    description: "Lisansın İngilizce resmî metni.",
    path: "/licenses/agpl-3.0.txt",
  },
  notices: {
    title: "Açık kaynak lisansları",
    description: "Korvane, aşağıdaki projelerden uyarlanan kodu bu lisanslarla kullanır.",
    path: "/licenses/third-party.txt",
  },
} as const;

export function AboutSection() {
  const [version, setVersion] = useState<string | null>(null);
  const [update, setUpdate] = useState<UpdateState>({ kind: "idle" });
  const [licence, setLicence] = useState<keyof typeof LICENCES | null>(null);
  useEffect(() => {
    getVersion().then(setVersion, () => setVersion("Bilinmiyor"));
  }, []);

  const checkNow = async () => {
    setUpdate({ kind: "checking" });
    try {
      const found = await check();
      setUpdate(found ? { kind: "available", update: found } : { kind: "current" });
    } catch {
      setUpdate({ kind: "failed", message: "Denetlenemedi. Tekrar dene." });
    }
  };

  const install = async (found: Update) => {
    setUpdate({ kind: "downloading" });
    let total: number | undefined;
    let received = 0;
    try {
      await found.downloadAndInstall((event) => {
        if (event.event === "Started") total = event.data.contentLength;
        else if (event.event === "Progress" && total) {
          received += event.data.chunkLength;
          setUpdate({ kind: "downloading", progress: Math.min(1, received / total) });
        }
      });
      await relaunch();
    } catch {
      setUpdate({ kind: "failed", message: "Yüklenemedi. Tekrar dene." });
    }
  };

  const status = updateStatus(update);
  const busy = update.kind === "checking" || update.kind === "downloading";
  const shown = licence ? LICENCES[licence] : null;
  return (
    <SettingsSection title="Hakkında" description="">
      <SettingsRow label="Sürüm">
        <SettingsValue>{version ?? ""}</SettingsValue>
      </SettingsRow>
      <SettingsRow label="Güncellemeler">
        {status && (
          <SettingsValue tone={status.error ? "error" : "muted"}>
            <span role="status">{status.text}</span>
          </SettingsValue>
        )}
        {update.kind === "available" ? (
          <Button variant="outline" onClick={() => void install(update.update)}>
            Yükle
          </Button>
        ) : (
          <Button variant="outline" disabled={busy} onClick={() => void checkNow()}>
            Güncellemeleri denetle
          </Button>
        )}
      </SettingsRow>
      <SettingsRow label="Kaynak kodu" hint={`Bu sürümün tam kaynak kodu herkese açık: ${SOURCE_REPOSITORY_URL.replace(/^https?:\/\//u, "")}`}>
        <Button
          variant="outline"
          onClick={() => void openUrl(SOURCE_REPOSITORY_URL).catch(() => toast.error("Sayfa tarayıcıda açılamadı. Tekrar dene."))}
        >
          GitHub’da aç
        </Button>
      </SettingsRow>
      <SettingsRow label="Lisans" hint="">
        <Button variant="outline" onClick={() => setLicence("agpl")}>
          Göster
        </Button>
      </SettingsRow>
      <SettingsRow label="Açık kaynak lisansları" hint="Korvane’nin içindeki başka projelerden gelen kodun lisansları">
        <Button variant="outline" onClick={() => setLicence("notices")}>
          Göster
        </Button>
      </SettingsRow>
      {shown && <LicenceDialog key={licence} {...shown} onClose={() => setLicence(null)} />}
    </SettingsSection>
  );
}
