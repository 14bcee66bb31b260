// The body of the host's async function: the page's result as JSON text. The host calls it once the
// load has finished, which under load can come before the page's module has run: wait for it a while.
for (let waited = 0; window.__intlResult === undefined && waited < 10000; waited += 25) {
  await new Promise((resolve) => setTimeout(resolve, 25));
}
return JSON.stringify(
  window.__intlResult ?? { error: `the page did not run (document ${document.readyState}, ${document.scripts.length} scripts)` },
);
