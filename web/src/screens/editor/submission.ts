// One submission of the editor, from the portal call to the post-create steps, in plain TypeScript: it goes on
// when the editor is left meanwhile, and its state (running, last outcome) lives here rather than in the
// editor, so that an editor opened again sees a submission still running or the invoice it already created.
import { toast } from "@korvane/ui";
import { deepEqualIgnoringIds, sameFormExceptPdfLanguage, toDraftInput } from "../../invoice/invoice-shapes.ts";
import type { PdfLanguage } from "../../invoice/reference.ts";
import type { PortalSession } from "../../portal/client.ts";
import type { PortalCommands } from "../../portal/commands.ts";
import type { AccountRef, SessionManager } from "../../portal/session-manager.ts";
import type { InvoiceForm } from "../../records/index.ts";
import { runPostCreateSteps, type PostCreateResult, type PostCreateServices } from "../../post-create/index.ts";
import { createWeekCache } from "../../portal/week-cache.ts";
import type { EditorStore, SmsSigning } from "./ports.ts";
import { customerLabel } from "./recipient-rules.ts";

export interface CreatedDraft {
  date: string;
  uuid: string;
  number?: string;
  signed?: boolean;
  html?: string;
}

export interface CreatedOutcome {
  draft: CreatedDraft;
  values: InvoiceForm;
}

export interface SubmissionVariables {
  sign: boolean;
  values: InvoiceForm;
  pdfLanguage: PdfLanguage;
}

export const READ_BACK_FAILED_SUFFIX = " ama GİB’den doğrulanamadı. Faturalar’da kontrol et.";

export function outcomeTitle(draft: CreatedDraft): string {
  return draft.signed ? "Fatura onaylandı" : "Taslak oluşturuldu";
}

export async function createAndFindDraft(
  client: Pick<PortalCommands, "createDraftInvoice" | "getDrafts">,
  session: PortalSession,
  values: InvoiceForm,
  now: Date,
): Promise<CreatedDraft> {
  const created = await client.createDraftInvoice(session, toDraftInput(values, now));
  if (!created.uuid) return { date: created.date, uuid: "" };
  const rows = await client.getDrafts(session, created.date, created.date).catch(() => []);
  const row = rows.find((entry) => String(entry.ettn ?? "") === created.uuid);
  const number = row && typeof row.belgeNumarasi === "string" && row.belgeNumarasi !== "" ? row.belgeNumarasi : undefined;
  return { date: created.date, uuid: created.uuid, ...(number !== undefined ? { number } : {}) };
}

export interface SubmissionDeps {
  account: AccountRef;
  /** The company the submission belongs to, fixed at the press. */
  entityId: string;
  runner: Pick<SessionManager, "run">;
  client: Pick<PortalCommands, "createDraftInvoice" | "getDrafts">;
  signing: Pick<SmsSigning, "sign"> | undefined;
  fetchHtml: (ettn: string, signed: boolean) => Promise<string>;
  getStore: () => EditorStore;
  postCreate: PostCreateServices;
  now?: () => Date;
}

/**
 * Creates (and signs) the draft. The post-create steps run as soon as the portal holds the draft, before the
 * signing: whatever becomes of the signing (the SMS request fails or never answers, the editor is left), the
 * draft's customer, services, due date and list refresh are not lost. A signed draft refreshes the list again.
 */
export async function submitInvoice(deps: SubmissionDeps, variables: SubmissionVariables): Promise<CreatedOutcome | undefined> {
  const now = deps.now ?? (() => new Date());
  const { values, sign } = variables;
  let created: CreatedDraft | undefined;
  let steps: PostCreateResult | undefined;
  const create = async (session: PortalSession) => {
    created = await createAndFindDraft(deps.client, session, values, now());
    steps = runStepsFor(deps, variables, created);
    return created;
  };

  let draft: CreatedDraft | undefined;
  if (!sign || !deps.signing) {
    draft = await deps.runner.run(deps.account, create);
  } else {
    const result = await deps.signing.sign(async (session) => {
      const value = await create(session);
      return { ettns: value.uuid !== "" ? [value.uuid] : undefined, value };
    });
    // The signing gives nothing back when the editor went away mid-way; a draft already made is still kept.
    const made: CreatedDraft | undefined = result ? result.value : created;
    draft = made ? { ...made, signed: result?.signed ?? false } : undefined;
  }
  if (!draft) return undefined;
  if (draft.signed) refreshList(deps, draft.date);

  if (draft.uuid !== "") {
    const html = await deps.fetchHtml(draft.uuid, draft.signed === true).catch(() => undefined);
    if (html !== undefined) draft = { ...draft, html };
  }
  const title = outcomeTitle(draft);
  if (draft.html !== undefined) toast.success(title);
  else toast.warning(title + READ_BACK_FAILED_SUFFIX);
  // While the records live in memory only, the lasting storage error speaks instead.
  if (steps?.added && steps.customer && steps.stored) toast("Müşteri kaydedildi", { description: customerLabel(steps.customer) });

  const outcome = { draft, values };
  keepOutcome(outcome);
  return outcome;
}

function runStepsFor(deps: SubmissionDeps, variables: SubmissionVariables, draft: CreatedDraft): PostCreateResult {
  const store = deps.getStore();
  return runPostCreateSteps(
    {
      userCode: deps.account.key,
      isActive: true,
      draft,
      form: variables.values,
      pdfLanguage: variables.pdfLanguage,
      newId: store.newId,
      readRecords: () => {
        const entity = deps.getStore().entities.find((entry) => entry.id === deps.entityId);
        return { savedItems: entity?.savedItems ?? [], savedRecipients: entity?.savedRecipients ?? [] };
      },
      writeRecords: (records) => deps.getStore().updateEntity(deps.entityId, (entity) => ({ ...entity, ...records })),
    },
    deps.postCreate,
  );
}

function refreshList(deps: SubmissionDeps, date: string): void {
  const forgetWeek = deps.postCreate.forgetWeek ?? ((code: string, day: string) => createWeekCache(code).forget(day));
  forgetWeek(deps.account.key, date);
  void deps.postCreate.invalidateQueries(["invoices", deps.account.key]);
}

// --- The editor's state that outlives one editor instance -------------------------------------------------

export interface RunningSubmission {
  sign: boolean;
}

interface EditorSessionState {
  running: RunningSubmission | undefined;
  outcome: CreatedOutcome | undefined;
}

let state: EditorSessionState = { running: undefined, outcome: undefined };
const listeners = new Set<() => void>();

function update(next: Partial<EditorSessionState>): void {
  state = { ...state, ...next };
  for (const listener of [...listeners]) listener();
}

export function subscribeEditorSession(listener: () => void): () => void {
  listeners.add(listener);
  return () => listeners.delete(listener);
}

export function editorSessionState(): EditorSessionState {
  return state;
}

/**
 * Marks a submission as running; false when one runs already. Called synchronously at the press, so that a
 * second click or a repeated key before the first has reached the portal cannot send a second draft.
 */
export function beginSubmission(sign: boolean): boolean {
  if (state.running) return false;
  update({ running: { sign } });
  return true;
}

export function endSubmission(): void {
  if (state.running) update({ running: undefined });
}

export function keepOutcome(outcome: CreatedOutcome | undefined): void {
  update({ outcome });
}

function withoutPdfLanguage(form: InvoiceForm): InvoiceForm {
  return { ...form, recipient: { ...form.recipient, pdfLanguage: undefined } };
}

/**
 * The last outcome while the form still is the invoice it created (a changed PDF language aside). Compared by
 * content, not identity: an editor opened again starts from copies of the store's parts.
 */
export function currentOutcome(outcome: CreatedOutcome | undefined, form: InvoiceForm): CreatedOutcome | undefined {
  if (!outcome) return undefined;
  if (sameFormExceptPdfLanguage(form, outcome.values)) return outcome;
  return deepEqualIgnoringIds(withoutPdfLanguage(form), withoutPdfLanguage(outcome.values)) ? outcome : undefined;
}

export function resetEditorSessionForTests(): void {
  state = { running: undefined, outcome: undefined };
}
