export { CustomersPage } from "./customers-page.tsx";
export { CustomerDetail, type CustomerDetailProps } from "./customer-detail.tsx";
export { CustomerDefaults, type CustomerDefaultsProps } from "./customer-defaults.tsx";
