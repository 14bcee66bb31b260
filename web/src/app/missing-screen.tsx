// What a route shows while the module of its screen is not part of this build: a plain statement,
// never a stand-in that looks like the screen.
import { EmptyState, Screen } from "@korvane/ui";

export function MissingScreen({ title }: { title: string }) {
  return (
    <Screen title={title}>
      <EmptyState title="Bu ekran henüz hazır değil">Korvane’nin bu sürümünde “{title}” ekranı bulunmuyor.</EmptyState>
    </Screen>
  );
}
