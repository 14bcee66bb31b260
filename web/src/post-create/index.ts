// What follows every created draft, for the editor and the agent tools alike.
export {
  runPostCreateSteps,
  type CompanyRecords,
  type PostCreateInput,
  type PostCreateResult,
  type PostCreateServices,
} from "./steps.ts";
