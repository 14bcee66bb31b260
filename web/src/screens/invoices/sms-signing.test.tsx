import { act, render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { GibError } from "../../portal/errors";
import { createSessionManager } from "../../portal/session-manager";
import { SMS_HOLD_LIMIT_MS } from "./session-hold";
import { useSMSSigning, type SmsSigning } from "./sms-signing";

const portal = vi.hoisted(() => ({
  logouts: 0,
  startSMSSign: vi.fn(async () => ({ phone: "5XX XXX 12 34", oid: "oid-1" })),
  verifyAndSign: vi.fn(async (..._args: unknown[]) => ({})),
}));

vi.mock("../../portal/runner", async () => {
  const { createSessionManager: create } = await vi.importActual<typeof import("../../portal/session-manager")>(
    "../../portal/session-manager",
  );
  const runner = create({
    login: async () => ({ cookies: "c", token: "t" }) as never,
    logout: async () => {
      portal.logouts += 1;
    },
  });
  const account = { key: "33333301", credentials: async () => ({ username: "33333301", password: "1" }) };
  return { GibRunner: runner, useGibAccount: () => account, account };
});
vi.mock("../../portal/framework-client", () => ({
  startSMSSign: portal.startSMSSign,
  verifyAndSign: portal.verifyAndSign,
}));
vi.mock("../../store", () => ({ useStore: () => ({ hasCredentials: true }) }));
vi.mock("@tanstack/react-router", () => ({ useNavigate: () => () => {} }));

const { GibRunner, account } = (await import("../../portal/runner")) as unknown as {
  GibRunner: ReturnType<typeof createSessionManager>;
  account: Parameters<ReturnType<typeof createSessionManager>["run"]>[0];
};

let signing: SmsSigning;
function Host() {
  signing = useSMSSigning();
  return <>{signing.dialog}</>;
}

function setVisibility(state: DocumentVisibilityState) {
  Object.defineProperty(document, "visibilityState", { configurable: true, get: () => state });
  document.dispatchEvent(new Event("visibilitychange"));
}

beforeEach(() => {
  vi.useFakeTimers({ shouldAdvanceTime: true });
  portal.verifyAndSign.mockReset().mockResolvedValue({});
});
afterEach(() => {
  setVisibility("visible");
  vi.useRealTimers();
});

async function openDialog() {
  render(<Host />);
  let result: Promise<{ signed: boolean; value: string } | undefined> | undefined;
  await act(async () => {
    result = signing.sign(async () => ({ ettns: ["e-1"], value: "v" }));
  });
  await act(async () => {
    await vi.advanceTimersByTimeAsync(0);
  });
  expect(screen.getByText("SMS ile onayla", { selector: "h2" })).toBeTruthy();
  let queuedRan = false;
  const queued = GibRunner.run(account, async () => {
    queuedRan = true;
  });
  return { result: result!, queued, queuedRan: () => queuedRan };
}

async function typeCode(code: string) {
  const user = userEvent.setup({ advanceTimers: vi.advanceTimersByTime });
  await user.click(screen.getAllByRole("textbox")[0]!);
  await user.keyboard(code);
}

describe("the SMS dialog's hold of the portal session", () => {
  it.each([
    ["the window is hidden", async () => act(async () => setVisibility("hidden"))],
    ["180 seconds pass", async () => act(async () => void (await vi.advanceTimersByTimeAsync(SMS_HOLD_LIMIT_MS)))],
  ])("ends when %s: the draft stays unsigned and a queued job proceeds", async (_case, end) => {
    const { result, queued, queuedRan } = await openDialog();
    await act(async () => void (await vi.advanceTimersByTimeAsync(SMS_HOLD_LIMIT_MS - 1000)));
    expect(queuedRan()).toBe(false);
    await end();
    await queued;
    expect(queuedRan()).toBe(true);
    await expect(result).resolves.toEqual({ signed: false, value: "v" });
    expect(screen.queryByText("SMS ile onayla", { selector: "h2" })).toBeNull();
  });

  it("waits for a verify in flight before it ends, and a successful verify still signs", async () => {
    let answer: (value: object) => void = () => {};
    portal.verifyAndSign.mockImplementation(() => new Promise((resolve) => (answer = resolve)));
    const { result, queued, queuedRan } = await openDialog();
    await typeCode("123456");
    expect(portal.verifyAndSign).toHaveBeenCalledWith(expect.anything(), "123456", "oid-1", ["e-1"]);
    await act(async () => setVisibility("hidden"));
    expect(queuedRan()).toBe(false);
    await act(async () => answer({}));
    await expect(result).resolves.toEqual({ signed: true, value: "v" });
    await queued;
    expect(queuedRan()).toBe(true);
  });

  it("keeps the dialog and the lease after a wrong code", async () => {
    portal.verifyAndSign.mockRejectedValue(new GibError("sms-code-wrong", "SMS şifresi hatalı"));
    const { queuedRan } = await openDialog();
    await typeCode("012345");
    await act(async () => void (await vi.advanceTimersByTimeAsync(10)));
    expect(screen.getByRole("alert").textContent).toContain("SMS şifresi");
    expect(screen.getAllByRole("textbox").map((cell) => (cell as HTMLInputElement).value).join("")).toBe("");
    expect(screen.getByText("SMS ile onayla", { selector: "h2" })).toBeTruthy();
    expect(queuedRan()).toBe(false);
    await act(async () => setVisibility("hidden"));
  });
});

describe("the SMS dialog's phone", () => {
  it.each([
    ["5551234567", "+90 *** *** 45 67"],
    ["5XX XXX 12 34", "5XX XXX 12 34"],
  ])("the portal's %s shows as %s", async (phone, shown) => {
    portal.startSMSSign.mockResolvedValueOnce({ phone, oid: "oid-1" });
    await openDialog();
    const description = screen.getByText(/numarasına gelen SMS şifresini gir/u).textContent;
    expect(description).toContain(`${shown} numarasına`);
    if (phone !== shown) expect(description).not.toContain(phone);
    await act(async () => setVisibility("hidden"));
  });
});
