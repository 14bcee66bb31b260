// Today's date as the editor sees it: re-read at local midnight, on returning to the window and when the page
// becomes visible again, so that a form left open overnight does not keep yesterday as "today".
import { useEffect, useState } from "react";

function startOfToday(now: Date): Date {
  return new Date(now.getFullYear(), now.getMonth(), now.getDate());
}

function msToNextMidnight(now: Date): number {
  const next = new Date(now.getFullYear(), now.getMonth(), now.getDate() + 1);
  return next.getTime() - now.getTime() + 1000;
}

export function useToday(clock: () => Date = () => new Date()): Date {
  const [today, setToday] = useState(() => startOfToday(clock()));
  useEffect(() => {
    let timer: ReturnType<typeof setTimeout> | undefined;
    const refresh = () => {
      const now = clock();
      const next = startOfToday(now);
      setToday((current) => (current.getTime() === next.getTime() ? current : next));
      if (timer !== undefined) clearTimeout(timer);
      timer = setTimeout(refresh, msToNextMidnight(now));
    };
    refresh();
    document.addEventListener("visibilitychange", refresh);
    window.addEventListener("focus", refresh);
    return () => {
      if (timer !== undefined) clearTimeout(timer);
      document.removeEventListener("visibilitychange", refresh);
      window.removeEventListener("focus", refresh);
    };
    // The clock is a test seam; a new function each render must not re-arm the timer.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);
  return today;
}
