// Addresses of the outside services: build settings with the real services as defaults, so that a
// test build can point them at the loopback simulators.
const env = (import.meta as unknown as { env?: Record<string, string | undefined> }).env ?? {};

export const PORTAL_BASE_URL = env.VITE_KORVANE_PORTAL_ORIGIN || "https://earsivportal.efatura.gov.tr";
export const TCMB_BASE_URL = env.VITE_KORVANE_TCMB_ORIGIN || "https://www.tcmb.gov.tr";
