// The body of the host's async function: the page's result as JSON text.
return JSON.stringify(window.__intlResult ?? { error: "the page did not run" });
