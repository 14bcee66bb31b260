import { describe, expect, it } from "vitest";
import { describeGibError } from "../../portal/catalog";
import { GibError } from "../../portal/errors";
import { AUTH_REFUSED_TEXT, connectionFailure, connectionLogin, shownConnectionTest, usernameToStore } from "./gib-account";

const accounts = [
  { id: "a", name: "Ana şirket", taxID: "", username: "33333301" },
  { id: "b", name: "İkinci", taxID: "", username: "" },
];

describe("portal account rules", () => {
  it("never stores a user code another company has; the code from before the edit stays", () => {
    expect(usernameToStore(accounts, "b", " 33333301 ", "44444401")).toEqual({ store: "44444401", duplicate: accounts[0] });
    expect(usernameToStore(accounts, "b", "3333330", "44444401")).toEqual({ store: "3333330" });
    expect(usernameToStore(accounts, "a", "33333301", "")).toEqual({ store: "33333301" });
  });

  it("shows a test result only for the company, code and password it was made with", () => {
    const test = { kind: "ok" as const, login: connectionLogin("a", "33333301", "1"), text: "GİB girişi çalışıyor." };
    expect(shownConnectionTest(test, connectionLogin("a", "33333301", "1"))).toBe(test);
    expect(shownConnectionTest(test, connectionLogin("a", "33333301", "12")).kind).toBe("idle");
    expect(shownConnectionTest(test, connectionLogin("b", "33333301", "1")).kind).toBe("idle");
  });

  it("names a refused login plainly and other failures by the catalogue", () => {
    expect(connectionFailure(new GibError("auth", "Kullanıcı adı veya şifre hatalı"))).toEqual({ text: AUTH_REFUSED_TEXT });
    expect(connectionFailure(new GibError("network", "connection refused")).text).toBe(describeGibError(new GibError("network", "")).text);
  });
});
