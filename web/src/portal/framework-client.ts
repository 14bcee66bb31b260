// The application's one portal client, on the framework's HTTP facility, and the forwarders that
// the rest of the web user interface calls.
import { fetch as frameworkFetch } from "@korvane/framework/http";
import { createPortalClient, type PortalClient } from "./client";
import { PORTAL_BASE_URL } from "./config";

export const portalClient: PortalClient = createPortalClient({
  fetch: frameworkFetch,
  baseUrl: PORTAL_BASE_URL,
});

export const login: PortalClient["login"] = (...args) => portalClient.login(...args);
export const logout: PortalClient["logout"] = (...args) => portalClient.logout(...args);
export const forceLogout: PortalClient["forceLogout"] = (...args) => portalClient.forceLogout(...args);
export const createDraftInvoice: PortalClient["createDraftInvoice"] = (...args) => portalClient.createDraftInvoice(...args);
export const getInvoiceDetail: PortalClient["getInvoiceDetail"] = (...args) => portalClient.getInvoiceDetail(...args);
export const getInvoiceHTML: PortalClient["getInvoiceHTML"] = (...args) => portalClient.getInvoiceHTML(...args);
export const downloadInvoice: PortalClient["downloadInvoice"] = (...args) => portalClient.downloadInvoice(...args);
export const getUserInfo: PortalClient["getUserInfo"] = (...args) => portalClient.getUserInfo(...args);
export const getTaxpayer: PortalClient["getTaxpayer"] = (...args) => portalClient.getTaxpayer(...args);
export const getDrafts: PortalClient["getDrafts"] = (...args) => portalClient.getDrafts(...args);
export const verifyAndSign: PortalClient["verifyAndSign"] = (...args) => portalClient.verifyAndSign(...args);
export const startSMSSign: PortalClient["startSMSSign"] = (...args) => portalClient.startSMSSign(...args);
export const cancelInvoice: PortalClient["cancelInvoice"] = (...args) => portalClient.cancelInvoice(...args);
