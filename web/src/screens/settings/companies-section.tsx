import {
  AlertDialog,
  AlertDialogAction,
  AlertDialogCancel,
  AlertDialogContent,
  AlertDialogDescription,
  AlertDialogFooter,
  AlertDialogHeader,
  AlertDialogTitle,
  Badge,
  Button,
  Dialog,
  DialogContent,
  DialogFooter,
  DialogHeader,
  DialogTitle,
  Input,
  SettingsRow,
  SettingsSection,
} from "@korvane/ui";
import { Pencil, Trash2 } from "lucide-react";
import { useState } from "react";
import type { Entity } from "../../records";
import { useStore } from "../../store";

export function CompaniesSection() {
  const store = useStore();
  const [renaming, setRenaming] = useState<{ entity: Entity; name: string } | null>(null);
  const [deleting, setDeleting] = useState<Entity | null>(null);
  const only = store.entities.length <= 1;
  return (
    <SettingsSection
      title="Şirketler"
      description="Her şirketin kendi GİB hesabı, firma bilgileri, müşterileri ve hizmetleri olur. Bu sayfadaki diğer ayarlar yalnızca seçili şirketi etkiler."
    >
      {store.entities.map((entity) => (
        <SettingsRow key={entity.id} label={entity.name} hint={entity.companyInfo.name.trim() || "Firma bilgisi eklenmedi"}>
          {entity.id === store.activeEntity.id ? (
            <Badge variant="secondary">Seçili</Badge>
          ) : (
            <Button variant="outline" onClick={() => store.setActiveEntityId(entity.id)}>
              Seç
            </Button>
          )}
          <Button variant="ghost" size="icon" aria-label={`Yeniden adlandır: ${entity.name}`} onClick={() => setRenaming({ entity, name: entity.name })}>
            <Pencil aria-hidden />
          </Button>
          <Button variant="ghost" size="icon" aria-label={`Sil: ${entity.name}`} disabled={only} onClick={() => setDeleting(entity)}>
            <Trash2 aria-hidden />
          </Button>
        </SettingsRow>
      ))}
      <SettingsRow>
        <Button variant="outline" onClick={() => store.createEntity()}>
          Yeni şirket
        </Button>
      </SettingsRow>

      <Dialog open={renaming !== null} onOpenChange={(open) => !open && setRenaming(null)}>
        <DialogContent>
          <form
            onSubmit={(event) => {
              event.preventDefault();
              if (renaming) store.renameEntity(renaming.entity.id, renaming.name);
              setRenaming(null);
            }}
          >
            <DialogHeader>
              <DialogTitle>Şirketi yeniden adlandır</DialogTitle>
            </DialogHeader>
            <Input
              aria-label="Şirket adı"
              value={renaming?.name ?? ""}
              autoFocus
              onFocus={(event) => event.currentTarget.select()}
              onChange={(event) => {
                const name = event.currentTarget.value;
                setRenaming((current) => (current ? { ...current, name } : current));
              }}
            />
            <DialogFooter>
              <Button type="button" variant="outline" onClick={() => setRenaming(null)}>
                Vazgeç
              </Button>
              <Button type="submit">Kaydet</Button>
            </DialogFooter>
          </form>
        </DialogContent>
      </Dialog>

      <AlertDialog open={deleting !== null} onOpenChange={(open) => !open && setDeleting(null)}>
        <AlertDialogContent>
          <AlertDialogHeader>
            <AlertDialogTitle>{`${deleting?.name ?? ""} silinsin mi?`}</AlertDialogTitle>
            <AlertDialogDescription>
              Şirketin GİB giriş bilgileri, firma bilgileri, müşterileri ve hizmetleri bu bilgisayardan silinir. GİB’deki faturalar
              etkilenmez. Bu işlem geri alınamaz.
            </AlertDialogDescription>
          </AlertDialogHeader>
          <AlertDialogFooter>
            <AlertDialogCancel onClick={() => setDeleting(null)}>Vazgeç</AlertDialogCancel>
            <AlertDialogAction
              variant="destructive"
              onClick={() => {
                if (deleting) store.deleteEntity(deleting.id);
                setDeleting(null);
              }}
            >
              Sil
            </AlertDialogAction>
          </AlertDialogFooter>
        </AlertDialogContent>
      </AlertDialog>
    </SettingsSection>
  );
}
