export { ServicesPage } from "./services-page.tsx";
export { ServiceDetail, type ServiceDetailProps } from "./service-detail.tsx";
