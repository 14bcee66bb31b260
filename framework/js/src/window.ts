// The current window: its drag regions, maximise and the close-requested hook.
import { invoke, isDesktopApp, listen, type UnlistenFn } from "./index.ts";

export interface CloseRequestedEvent {
  preventDefault(): void;
  readonly defaultPrevented: boolean;
}

const CLOSE_EVENT = "framework:close-requested";

export const currentWindow = {
  startDragging: () => invoke("window/start_dragging"),
  toggleMaximize: () => invoke("window/toggle_maximize"),
  destroy: () => invoke("window/destroy"),

  /**
   * Runs the handler when the user asks to close the window; unless the handler prevents it, the
   * window is destroyed once the handler has finished.
   */
  async onCloseRequested(handler: (event: CloseRequestedEvent) => void | Promise<void>): Promise<UnlistenFn> {
    if (!isDesktopApp()) return () => {};
    return listen(CLOSE_EVENT, async () => {
      let prevented = false;
      const event: CloseRequestedEvent = {
        preventDefault: () => {
          prevented = true;
        },
        get defaultPrevented() {
          return prevented;
        },
      };
      try {
        await handler(event);
      } finally {
        if (!prevented) await currentWindow.destroy().catch(() => {});
      }
    });
  },
};
