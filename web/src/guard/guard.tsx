// Whether the active company can reach the portal at all; when it cannot, one alert sends the user
// to the settings for the user code and password.
import {
  AlertDialog,
  AlertDialogAction,
  AlertDialogCancel,
  AlertDialogContent,
  AlertDialogDescription,
  AlertDialogFooter,
  AlertDialogHeader,
  AlertDialogTitle,
} from "@korvane/ui";
import { useNavigate } from "@tanstack/react-router";
import { createContext, use, useCallback, useState, type ReactNode } from "react";
import { useStore } from "../store";

type RequireCredentials = () => boolean;

const GuardContext = createContext<RequireCredentials | null>(null);

export function CredentialsGuard({ children }: { children?: ReactNode }) {
  const { hasCredentials } = useStore();
  const navigate = useNavigate();
  const [open, setOpen] = useState(false);
  const requireCredentials = useCallback(() => {
    if (hasCredentials) return true;
    setOpen(true);
    return false;
  }, [hasCredentials]);
  return (
    <GuardContext value={requireCredentials}>
      {children}
      <AlertDialog open={open} onOpenChange={setOpen}>
        <AlertDialogContent>
          <AlertDialogHeader>
            <AlertDialogTitle>GİB hesabını bağla</AlertDialogTitle>
            <AlertDialogDescription>
              Bunun için e-Arşiv portalı kullanıcı kodun ve şifren gerekiyor. Ayarlar’dan ekleyebilirsin.
            </AlertDialogDescription>
          </AlertDialogHeader>
          <AlertDialogFooter>
            <AlertDialogCancel>Vazgeç</AlertDialogCancel>
            <AlertDialogAction
              onClick={() => {
                setOpen(false);
                void navigate({ to: "/ayarlar" });
              }}
            >
              Ayarlar’a git
            </AlertDialogAction>
          </AlertDialogFooter>
        </AlertDialogContent>
      </AlertDialog>
    </GuardContext>
  );
}

/** True when the active company has a user code and a password; otherwise opens the alert. */
export function useRequireCredentials(): RequireCredentials {
  const requireCredentials = use(GuardContext);
  if (!requireCredentials) throw new Error("useRequireCredentials must be used within CredentialsGuard");
  return requireCredentials;
}
