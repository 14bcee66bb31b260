import { X } from "lucide-react";
import type { ComponentProps } from "react";
import { Toaster as Sonner } from "sonner";

export { toast } from "sonner";

export function Toaster({ toastOptions, ...props }: ComponentProps<typeof Sonner>) {
  return (
    <Sonner
      theme="system"
      // sonner names the region "<label> alt+T" from its default hotkey, Alt+T; say it in the hints' own way.
      customAriaLabel="Bildirimler, Alt+T"
      icons={{ close: <X size={14} /> }}
      // Above the floating bars that screens keep at the bottom of their panes (the preview's zoom).
      offset={{ bottom: 76, right: 24 }}
      {...props}
      toastOptions={{
        closeButtonAriaLabel: "Kapat",
        ...toastOptions,
        style: {
          borderRadius: "var(--radius)",
          background: "var(--popover)",
          borderColor: "var(--border)",
          color: "var(--popover-foreground)",
          fontFamily: "var(--font-sans)",
          boxShadow: "none",
          ...toastOptions?.style,
        },
      }}
    />
  );
}
