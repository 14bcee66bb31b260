// The SMS signing and the preview frame for the editor, which loads them with its own screen.
export { useSMSSigning, SMSCodeForm, type SmsSigning, type SmsSigningState } from "./sms-signing";
export { InvoicePreviewFrame } from "./preview";
