// The pieces every portal screen shares: the credentials guard, the portal error state and the SMS
// code check.
export { CredentialsGuard, useRequireCredentials } from "./guard";
export { CloseSessionButton, GibErrorState, type CloseSessionButtonProps, type GibErrorStateProps } from "./error-state";
export { SMS_CODE_LENGTH, validateSmsCode } from "./sms-code";
