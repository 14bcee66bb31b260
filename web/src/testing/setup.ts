import { configure } from "@testing-library/react";

// findBy*/waitFor give up after one second by default; on a loaded machine the first render of a
// screen (its lazy modules transformed on first import) takes longer than that without being wrong.
configure({ asyncUtilTimeout: 10_000 });
