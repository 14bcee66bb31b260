// The schema library as the agent tools use it. The page's content security policy forbids
// `new Function`, so the library must never compile its fast paths; this module runs before any
// schema is made because every tool module takes `z` from here.
import { z } from "zod";

z.config({ jitless: true });

export { z };
