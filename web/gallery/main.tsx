import "@korvane/ui/styles.css";
import * as stylex from "@stylexjs/stylex";
import { CalendarDate } from "@internationalized/date";
import { Download, FileText, Plus, Receipt, Settings, Trash2, Users, Wrench } from "lucide-react";
import { StrictMode, useState } from "react";
import { createRoot } from "react-dom/client";
import { spacingTokens } from "@korvane/ui/tokens.stylex.ts";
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
  Calendar,
  Checkbox,
  ChoiceChips,
  Combobox,
  ComboboxContent,
  ComboboxEmpty,
  ComboboxInput,
  ComboboxItem,
  ComboboxList,
  CommandDialog,
  CommandEmpty,
  CommandGroup,
  CommandInput,
  CommandItem,
  CommandList,
  CommandSeparator,
  CommandShortcut,
  DATE_INPUT_HINT,
  DateInput,
  Dialog,
  DialogContent,
  DialogDescription,
  DialogFooter,
  DialogHeader,
  DialogTitle,
  DropdownMenu,
  DropdownMenuContent,
  DropdownMenuItem,
  DropdownMenuLabel,
  DropdownMenuRadioGroup,
  DropdownMenuRadioItem,
  DropdownMenuSeparator,
  DropdownMenuTrigger,
  EmptyState,
  Field,
  FieldDescription,
  FieldError,
  FieldLabel,
  FieldWarning,
  formatMoney,
  Input,
  Kbd,
  ListDetailLayout,
  MaskedInput,
  matchesSearch,
  McpLogo,
  NumberInput,
  OtpInput,
  PALETTE_LABELS,
  PALETTES,
  parseTurkishDate,
  Popover,
  PopoverContent,
  PopoverDescription,
  PopoverHeader,
  PopoverTitle,
  PopoverTrigger,
  Progress,
  RangeCalendar,
  Screen,
  SearchableList,
  Select,
  SelectContent,
  SelectItem,
  SelectTrigger,
  SelectValue,
  SettingsDisclosure,
  SettingsField,
  SettingsRow,
  SettingsSection,
  SettingsValue,
  setPalette,
  setTheme,
  Sidebar,
  SidebarContent,
  SidebarFooter,
  SidebarGroup,
  SidebarHeader,
  SidebarMenu,
  SidebarMenuBadge,
  SidebarMenuButton,
  SidebarMenuItem,
  sidebarPanelStyles,
  SourceLink,
  SplitButton,
  Switch,
  Textarea,
  THEMES,
  Toaster,
  toast,
  Tooltip,
  TooltipContent,
  TooltipTrigger,
  useListSelection,
  usePalette,
  Wordmark,
  currentTheme,
  type Theme,
  initTextInk,
  sx,
} from "@korvane/ui";

const params = new URLSearchParams(location.search);
const root = document.documentElement;
const themeParam = params.get("theme");
if (themeParam === "light" || themeParam === "dark") root.setAttribute("data-theme", themeParam);
const paletteParam = params.get("palette");
if (paletteParam === "mist" || paletteParam === "paper") root.setAttribute("data-palette", paletteParam);
void initTextInk(root);
// ?open=menu|select|select-sm|popover|dialog|alert|command|combobox|date shows one popup open for a screenshot
// (select-sm: the select with its small trigger).
const openParam = params.get("open");
const section = params.get("section") ?? "widgets";

const styles = stylex.create({
  app: { display: "flex", height: "100%", backgroundColor: "var(--sidebar)" },
  main: { overflow: "hidden" },
  page: { display: "flex", flexDirection: "column", gap: 28, padding: spacingTokens.space6, maxWidth: 1100 },
  group: { display: "flex", flexDirection: "column", gap: 12 },
  heading: { fontSize: 12, fontWeight: 500, color: "var(--muted-foreground)", textTransform: "uppercase", letterSpacing: ".04em" },
  row: { display: "flex", flexWrap: "wrap", alignItems: "center", gap: 12 },
  grid: { display: "grid", gridTemplateColumns: "repeat(auto-fill, minmax(260px, 1fr))", gap: 20, alignItems: "start" },
  card: { backgroundColor: "var(--card)", borderRadius: "var(--radius)", padding: 16, display: "flex", flexDirection: "column", gap: 12 },
  listFrame: { height: 420, display: "flex", backgroundColor: "var(--card)", borderRadius: "var(--radius)", overflow: "hidden" },
  wordmark: { fontSize: 20 },
});

function ThemeSwitch() {
  const palette = usePalette();
  const [theme, setThemeState] = useState<Theme>(currentTheme());
  const labels: Record<Theme, string> = { system: "Sistem", light: "Açık", dark: "Koyu" };
  return (
    <div {...sx(styles.row)}>
      <ChoiceChips
        size="sm"
        aria-label="Tema"
        options={THEMES.map((value) => ({ label: labels[value], value }))}
        value={theme}
        onValueChange={(next) => {
          setTheme(next);
          setThemeState(next);
        }}
      />
      <ChoiceChips
        size="sm"
        aria-label="Renk paleti"
        options={PALETTES.map((value) => ({ label: PALETTE_LABELS[value], value, description: "Serin mavi-gri, Sıcak krem tonlar kullanır" }))}
        value={palette}
        onValueChange={(next) => setPalette(next)}
      />
    </div>
  );
}

const trNumber = (text: string) => {
  const t = text.trim();
  if (!/^-?(\d{1,3}(\.\d{3})*|\d+)(,\d+)?$/u.test(t)) return null;
  return Number(t.replace(/\./gu, "").replace(",", "."));
};
const trFormat = (value: number) => new Intl.NumberFormat("tr-TR", { maximumFractionDigits: 4 }).format(value);

function Buttons() {
  return (
    <div {...sx(styles.group)}>
      <h2 {...sx(styles.heading)}>Düğmeler ve küçük parçalar</h2>
      <div {...sx(styles.row)}>
        <Button>
          <Plus /> Yeni fatura
        </Button>
        <Button variant="secondary">İkincil</Button>
        <Button variant="outline">Çerçeveli</Button>
        <Button variant="ghost">Hayalet</Button>
        <Button variant="destructive">
          <Trash2 /> Sil
        </Button>
        <Button variant="link">Bağlantı</Button>
        <Button size="icon" variant="outline" aria-label="İndir">
          <Download />
        </Button>
        <Button disabled>Kapalı</Button>
        <SplitButton
          menuLabel="Diğer indirme seçenekleri"
          menu={
            <DropdownMenuContent align="end">
              <DropdownMenuItem shortcut="Z">ZIP indir</DropdownMenuItem>
              <DropdownMenuItem shortcut="P">Portal PDF’i</DropdownMenuItem>
            </DropdownMenuContent>
          }
        >
          <FileText /> PDF indir
        </SplitButton>
        <SplitButton variant="outline" menuLabel="Diğer" menu={<DropdownMenuContent />}>
          Taslak
        </SplitButton>
      </div>
      <div {...sx(styles.row)}>
        <Badge>Varsayılan</Badge>
        <Badge variant="secondary">Taslak</Badge>
        <Badge variant="outline">Çerçeve</Badge>
        <Badge variant="warning">Onay bekliyor</Badge>
        <Badge variant="destructive">İptal</Badge>
        <Badge variant="ghost">Hayalet</Badge>
        <Kbd>⌘K</Kbd>
        <Kbd>⌘⇧↵</Kbd>
        <Kbd>Ctrl R</Kbd>
        <Kbd>↑</Kbd>
        <Kbd>⌥⌫</Kbd>
        <span {...sx(styles.wordmark)}>
          <Wordmark />
        </span>
        <McpLogo />
        <Tooltip>
          <TooltipTrigger render={<Button variant="outline" />}>İpucu</TooltipTrigger>
          <TooltipContent>Faturayı GİB portalında imzala</TooltipContent>
        </Tooltip>
        <Button variant="outline" onClick={() => toast.success("Fatura kaydedildi", { description: "GİB portalına taslak olarak gönderildi.", action: { label: "Aç", onClick: () => {} }, cancel: { label: "Vazgeç", onClick: () => {} } })}>
          Bildirim göster
        </Button>
      </div>
      <div {...sx(styles.grid)}>
        <Progress value={42} label="İçe aktarılıyor" valueText="42 / 100" />
        <Progress value={150} label="Tamamlandı" valueText="100%" />
        <Progress value={null} label="Bekleniyor" />
      </div>
    </div>
  );
}

const COUNTRIES = ["Türkiye", "Almanya", "Azerbaycan", "Fransa", "İngiltere", "İtalya", "Hollanda"];

function Forms() {
  const [qty, setQty] = useState(3);
  const [price, setPrice] = useState(1250.5);
  const [days, setDays] = useState(30);
  const [due, setDue] = useState<number | null>(30);
  const [otp, setOtp] = useState("123");
  const [date, setDate] = useState<CalendarDate | null>(new CalendarDate(2025, 10, 15));
  const [checked, setChecked] = useState(true);
  const [currency, setCurrency] = useState<string | null>("TRY");
  const [type, setType] = useState<string | null>("SATIS");
  return (
    <div {...sx(styles.group)}>
      <h2 {...sx(styles.heading)}>Alanlar</h2>
      <div {...sx(styles.grid)}>
        <Field>
          <FieldLabel htmlFor="f-name">Unvan</FieldLabel>
          <Input id="f-name" placeholder="Müşteri unvanı" defaultValue="Ada Yazılım A.Ş." />
          <FieldDescription>Faturada görünen ad.</FieldDescription>
        </Field>
        <Field>
          <FieldLabel htmlFor="f-tax">VKN</FieldLabel>
          <Input id="f-tax" aria-invalid defaultValue="12345" />
          <FieldError errors={[{ message: "VKN 10 haneli olmalı." }]} />
        </Field>
        <Field>
          <FieldLabel htmlFor="f-iban">IBAN</FieldLabel>
          <MaskedInput id="f-iban" mask={{ mask: /^[A-Z0-9 ]{0,32}$/u }} placeholder="TR00 0000 0000 0000 0000 0000 00" />
          <FieldWarning>Banka kodu ile IBAN uyuşmuyor.</FieldWarning>
        </Field>
        <Field>
          <FieldLabel htmlFor="f-note">Not</FieldLabel>
          <Textarea id="f-note" placeholder="Faturaya not ekle" defaultValue={"Ödeme 30 gün içinde yapılacaktır.\nTeşekkür ederiz."} />
        </Field>
        <Field>
          <FieldLabel htmlFor="f-qty">Miktar (ifade yazılabilir)</FieldLabel>
          <NumberInput id="f-qty" value={qty} onValueChange={setQty} parse={trNumber} format={trFormat} suffix="adet" />
        </Field>
        <Field>
          <FieldLabel htmlFor="f-price">Birim fiyat</FieldLabel>
          <NumberInput id="f-price" value={price} onValueChange={setPrice} parse={trNumber} format={trFormat} suffix="TRY" />
          <FieldDescription>Toplam: {formatMoney(qty * price, "TRY")}</FieldDescription>
        </Field>
        <Field>
          <FieldLabel htmlFor="f-days">Vade</FieldLabel>
          <NumberInput id="f-days" value={days} onValueChange={setDays} parse={trNumber} format={trFormat} steppers min={0} max={365} suffix="gün" />
        </Field>
        <Field>
          <FieldLabel htmlFor="f-date">Fatura tarihi</FieldLabel>
          <DateInput
            id="f-date"
            value={date}
            onChange={setDate}
            maxValue={new CalendarDate(2026, 12, 31)}
            parseText={(text, today) => parseTurkishDate(text, today, "past")}
            textHint={DATE_INPUT_HINT}
            presets={[
              { label: "Bugün", date: (today) => today },
              { label: "Dün", date: (today) => today.subtract({ days: 1 }) },
              { label: "Ay sonu", date: (today) => today.set({ day: 31 }) },
            ]}
          />
        </Field>
        <Field>
          <FieldLabel htmlFor="f-sms">SMS kodu</FieldLabel>
          <OtpInput id="f-sms" aria-label="SMS kodu" length={6} value={otp} onValueChange={setOtp} />
        </Field>
        <Field>
          <FieldLabel>Para birimi</FieldLabel>
          <Select
            value={currency}
            onValueChange={(v) => setCurrency(v as string | null)}
            defaultOpen={openParam === "select" || openParam === "select-sm"}
          >
            <SelectTrigger aria-label="Para birimi" size={openParam === "select-sm" ? "sm" : "default"}>
              <SelectValue placeholder="Seç" />
            </SelectTrigger>
            <SelectContent>
              {["TRY", "USD", "EUR", "GBP"].map((code) => (
                <SelectItem key={code} value={code}>
                  {code}
                </SelectItem>
              ))}
            </SelectContent>
          </Select>
        </Field>
        <Field>
          <FieldLabel>Ülke</FieldLabel>
          <Combobox items={COUNTRIES} locale="tr" defaultOpen={openParam === "combobox"}>
            <ComboboxInput placeholder="Ülke ara" aria-label="Ülke" />
            <ComboboxContent>
              <ComboboxEmpty>Sonuç yok</ComboboxEmpty>
              <ComboboxList>
                {(item: string) => (
                  <ComboboxItem key={item} value={item}>
                    {item}
                  </ComboboxItem>
                )}
              </ComboboxList>
            </ComboboxContent>
          </Combobox>
        </Field>
        <Field orientation="horizontal">
          <Checkbox checked={checked} onCheckedChange={setChecked} id="f-check" />
          <FieldLabel htmlFor="f-check">Müşteriyi kaydet</FieldLabel>
          <Switch defaultChecked aria-label="MCP açık" />
          <Checkbox indeterminate aria-label="Kısmen" />
          <Checkbox aria-invalid aria-label="Hatalı" />
        </Field>
      </div>
      <div {...sx(styles.grid)}>
        <Field>
          <FieldLabel>Fatura tipi</FieldLabel>
          <ChoiceChips
            aria-label="Fatura tipi"
            options={[
              { label: "Satış", value: "SATIS" },
              { label: "İstisna", value: "ISTISNA", description: "KDV’den istisna satış" },
              { label: "İade", value: "IADE", disabled: true },
            ]}
            value={type}
            onValueChange={setType}
          />
        </Field>
        <Field>
          <FieldLabel>Vade</FieldLabel>
          <ChoiceChips
            size="sm"
            aria-label="Vade günü"
            options={[
              { label: "7", value: 7 },
              { label: "15", value: 15 },
              { label: "30", value: 30 },
            ]}
            value={due}
            onValueChange={setDue}
            other={{
              label: "Diğer",
              render: (props) => <Input {...props} placeholder="gün" />,
            }}
          />
        </Field>
        <Field>
          <FieldLabel>Kaynak</FieldLabel>
          <span>
            Süre için bkz. <SourceLink href="https://example.invalid/vuk" label="VUK md. 231/5">md. 231/5</SourceLink>
          </span>
        </Field>
      </div>
    </div>
  );
}

function Popups() {
  const [period, setPeriod] = useState("bu");
  const [range, setRange] = useState({ start: new CalendarDate(2025, 10, 6), end: new CalendarDate(2025, 10, 17) });
  const [day, setDay] = useState<CalendarDate | null>(new CalendarDate(2025, 10, 15));
  const [dialog, setDialog] = useState(openParam === "dialog");
  const [alert, setAlert] = useState(openParam === "alert");
  const [command, setCommand] = useState(openParam === "command");
  return (
    <div {...sx(styles.group)}>
      <h2 {...sx(styles.heading)}>Açılır pencereler</h2>
      <div {...sx(styles.row)}>
        <DropdownMenu defaultOpen={openParam === "menu"}>
          <DropdownMenuTrigger render={<Button variant="outline" />}>Dönem</DropdownMenuTrigger>
          <DropdownMenuContent>
            <DropdownMenuLabel>Dönem seç</DropdownMenuLabel>
            <DropdownMenuRadioGroup value={period} onValueChange={setPeriod}>
              <DropdownMenuRadioItem value="bu" shortcut="B">
                Bu ay
              </DropdownMenuRadioItem>
              <DropdownMenuRadioItem value="onceki" shortcut="Ö">
                Önceki ay
              </DropdownMenuRadioItem>
              <DropdownMenuRadioItem value="yil" shortcut="Y">
                Bu yıl
              </DropdownMenuRadioItem>
            </DropdownMenuRadioGroup>
            <DropdownMenuSeparator />
            <DropdownMenuItem shortcut="⌘1">
              <Download /> İndir
            </DropdownMenuItem>
            <DropdownMenuItem disabled inset>
              Kapalı öğe
            </DropdownMenuItem>
            <DropdownMenuItem variant="destructive" shortcut="S">
              <Trash2 /> Taslağı sil
            </DropdownMenuItem>
          </DropdownMenuContent>
        </DropdownMenu>
        <Popover defaultOpen={openParam === "popover"}>
          <PopoverTrigger render={<Button variant="outline" />}>Açılır kutu</PopoverTrigger>
          <PopoverContent>
            <PopoverHeader>
              <PopoverTitle>Kur bilgisi</PopoverTitle>
              <PopoverDescription>TCMB döviz satış kuru, 15 Eki 2025.</PopoverDescription>
            </PopoverHeader>
            <Input defaultValue="41,8231" aria-label="Kur" />
          </PopoverContent>
        </Popover>
        <Button variant="outline" onClick={() => setDialog(true)}>
          Pencere
        </Button>
        <Button variant="destructive" onClick={() => setAlert(true)}>
          Silme onayı
        </Button>
        <Button variant="secondary" onClick={() => setCommand(true)}>
          Komut paleti <Kbd>⌘K</Kbd>
        </Button>
      </div>
      <div {...sx(styles.row)}>
        <div {...sx(styles.card)}>
          <Calendar value={day} onChange={setDay} />
        </div>
        <div {...sx(styles.card)}>
          <RangeCalendar value={range} onChange={setRange} />
        </div>
      </div>
      <Dialog open={dialog} onOpenChange={setDialog}>
        <DialogContent>
          <DialogHeader>
            <DialogTitle>Geçmiş faturalardan içe aktar</DialogTitle>
            <DialogDescription>Son 12 ayın faturalarındaki müşteri ve hizmetler taranır.</DialogDescription>
          </DialogHeader>
          <Progress value={64} label="Taranıyor" valueText="64 / 100" />
          <DialogFooter showCloseButton>
            <Button>İçe aktar</Button>
          </DialogFooter>
        </DialogContent>
      </Dialog>
      <AlertDialog open={alert} onOpenChange={setAlert}>
        <AlertDialogContent size="sm">
          <AlertDialogHeader>
            <AlertDialogTitle>Müşteri silinsin mi?</AlertDialogTitle>
            <AlertDialogDescription>Ada Yazılım A.Ş. kalıcı olarak silinir.</AlertDialogDescription>
          </AlertDialogHeader>
          <AlertDialogFooter>
            <AlertDialogCancel>Vazgeç</AlertDialogCancel>
            <AlertDialogAction variant="destructive" onClick={() => setAlert(false)}>
              Sil
            </AlertDialogAction>
          </AlertDialogFooter>
        </AlertDialogContent>
      </AlertDialog>
      <CommandDialog open={command} onOpenChange={setCommand}>
        <CommandInput placeholder="Komut ara" />
        <CommandList>
          <CommandEmpty>Sonuç yok</CommandEmpty>
          <CommandGroup heading="Git">
            <CommandItem>
              <Receipt /> Faturalar <CommandShortcut>⌘1</CommandShortcut>
            </CommandItem>
            <CommandItem>
              <Users /> Müşteriler <CommandShortcut>⌘2</CommandShortcut>
            </CommandItem>
          </CommandGroup>
          <CommandSeparator />
          <CommandGroup heading="Görünüm">
            <CommandItem onSelect={() => setPalette("paper")}>Sıcak palet</CommandItem>
            <CommandItem onSelect={() => setPalette("mist")}>Serin palet</CommandItem>
          </CommandGroup>
        </CommandList>
      </CommandDialog>
    </div>
  );
}

interface Customer {
  id: string;
  name: string;
  city: string;
  total: number;
}

const CUSTOMERS: Customer[] = [
  { id: "1", name: "Ada Yazılım Anonim Şirketi", city: "İstanbul", total: 125000 },
  { id: "2", name: "Bora Gıda Ltd. Şti.", city: "İzmir", total: 8420.5 },
  { id: "3", name: "Cem Tekstil", city: "Bursa", total: 310 },
  { id: "4", name: "Gül Aş", city: "Ankara", total: 99.9 },
  { id: "5", name: "Işık Mimarlık ve Danışmanlık Hizmetleri Limited Şirketi", city: "Eskişehir", total: 45000 },
];

function Lists() {
  const [query, setQuery] = useState("");
  const selection = useListSelection(CUSTOMERS, query, (row, q) => matchesSearch(q, row.name, row.city));
  return (
    <div {...sx(styles.group)}>
      <h2 {...sx(styles.heading)}>Liste ve ayrıntı</h2>
      <div {...sx(styles.listFrame)}>
        <ListDetailLayout
          storageKey="galeri-list-width"
          list={
            <SearchableList
              label="Müşteriler"
              query={query}
              onQueryChange={setQuery}
              visible={selection.visible}
              selected={selection.selected}
              onSelect={selection.select}
              onOpen={() => {}}
              onDelete={() => {}}
              openHint="düzenle"
              searchPlaceholder="Müşteri ara"
              row={(row) => ({
                title: row.name,
                subtitle: row.city,
                trailing: formatMoney(row.total, "TRY"),
                aside: row.total > 10000 ? <Badge variant="secondary">Büyük</Badge> : undefined,
              })}
            />
          }
          detail={
            selection.selected ? (
              <EmptyState title={selection.selected.name} detail="Çift tıkla ya da Enter’a bas." action={<Button variant="outline">Düzenle</Button>}>
                {selection.selected.city} · {formatMoney(selection.selected.total, "TRY")}
              </EmptyState>
            ) : (
              <EmptyState title="Bir müşteri seç">Listeden bir müşteriye tıkla.</EmptyState>
            )
          }
        />
      </div>
    </div>
  );
}

function SettingsDemo() {
  return (
    <div {...sx(styles.group)}>
      <SettingsSection title="Görünüm" description="Serin mavi-gri, Sıcak krem tonlar kullanır">
        <SettingsRow label="Tema" hint="Sistem, işletim sisteminin görünümünü izler.">
          <ThemeSwitch />
        </SettingsRow>
        <SettingsRow label="Sürüm">
          <SettingsValue>0.1.0</SettingsValue>
        </SettingsRow>
        <SettingsRow label="Güncelleme" hint="Son denetim başarısız oldu.">
          <SettingsValue tone="warning">Denetlenemedi</SettingsValue>
        </SettingsRow>
        <SettingsRow label="E-posta" htmlFor="s-mail" fill>
          <SettingsField id="s-mail" error="Geçerli bir e-posta adresi yaz." errorAction={<Button variant="link">Düzelt</Button>}>
            {(describedBy) => <Input id="s-mail" aria-invalid aria-describedby={describedBy} defaultValue="ada@" />}
          </SettingsField>
        </SettingsRow>
        <SettingsRow label="Port" htmlFor="s-port">
          <SettingsField id="s-port" note="1024 ile 65535 arası" align="end">
            {(describedBy) => <Input id="s-port" aria-describedby={describedBy} defaultValue="41234" />}
          </SettingsField>
        </SettingsRow>
      </SettingsSection>
      <SettingsDisclosure label="Lisanslar" hint="Açık kaynak bileşenler" defaultOpen>
        <p>Inter, MIT ve diğerleri.</p>
      </SettingsDisclosure>
    </div>
  );
}

function Gallery() {
  return (
    <div {...sx(styles.app)}>
      <Sidebar>
        <SidebarHeader>
          <div style={{ paddingTop: 44, paddingInline: 8, fontSize: 20 }}>
            <Wordmark />
          </div>
        </SidebarHeader>
        <SidebarContent>
          <SidebarGroup>
            <SidebarMenu>
              <SidebarMenuItem>
                <SidebarMenuButton>
                  Ara <SidebarMenuBadge>⌘K</SidebarMenuBadge>
                </SidebarMenuButton>
              </SidebarMenuItem>
            </SidebarMenu>
          </SidebarGroup>
          <SidebarGroup>
            <SidebarMenu>
              <SidebarMenuItem>
                <SidebarMenuButton isActive>
                  <Receipt /> Faturalar
                </SidebarMenuButton>
              </SidebarMenuItem>
              <SidebarMenuItem>
                <SidebarMenuButton>
                  <Users /> Müşteriler
                </SidebarMenuButton>
              </SidebarMenuItem>
              <SidebarMenuItem>
                <SidebarMenuButton>
                  <Wrench /> Hizmetler
                </SidebarMenuButton>
              </SidebarMenuItem>
              <SidebarMenuItem>
                <SidebarMenuButton>
                  <McpLogo /> MCP
                </SidebarMenuButton>
              </SidebarMenuItem>
            </SidebarMenu>
          </SidebarGroup>
        </SidebarContent>
        <SidebarFooter>
          <SidebarMenu>
            <SidebarMenuItem>
              <SidebarMenuButton>
                <Settings /> Ayarlar
              </SidebarMenuButton>
            </SidebarMenuItem>
          </SidebarMenu>
        </SidebarFooter>
      </Sidebar>
      <main {...sx(sidebarPanelStyles.panel, styles.main)}>
        <Screen
          title="Bileşenler"
          toolbar={<Badge variant="outline">Galeri</Badge>}
          actions={
            <>
              <ThemeSwitch />
              <Button>
                <Plus /> Yeni
              </Button>
            </>
          }
        >
          <div {...sx(styles.page)}>
            {section === "widgets" && (
              <>
                <Buttons />
                <Forms />
              </>
            )}
            {section === "popups" && <Popups />}
            {section === "lists" && (
              <>
                <Lists />
                <SettingsDemo />
              </>
            )}
          </div>
        </Screen>
      </main>
      <Toaster expand={Boolean(params.get("toast"))} />
    </div>
  );
}

// ?click=css-selector presses an element after the first render (popups that open on a press); ?focus=css-selector
// focuses one, so screenshots can show keyboard focus rings.
function afterRender() {
  const click = params.get("click");
  if (click) document.querySelector<HTMLElement>(click)?.click();
  if (params.get("toast")) {
    toast.success("Fatura kaydedildi", {
      description: "GİB portalına taslak olarak gönderildi.",
      action: { label: "Aç", onClick: () => {} },
      cancel: { label: "Vazgeç", onClick: () => {} },
    });
    toast("Bağlantı kurulamadı. İnternet bağlantını kontrol et.", { closeButton: true });
  }
  const focus = params.get("focus");
  if (focus) document.querySelector<HTMLElement>(focus)?.focus();
}
setTimeout(afterRender, 300);

createRoot(document.getElementById("root")!).render(
  <StrictMode>
    <Gallery />
  </StrictMode>,
);
