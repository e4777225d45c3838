// What the screen tells the user in passing: the error banner, cleared after
// 15 s, and one toast at a time at the bottom centre.
import { Store } from "./store";

// A short confirmation, with an optional action.
export interface Toast {
  text: string;
  action?: { label: string; run: () => void };
  ms?: number;
}

export interface NoticesState {
  error: string | null;
  // The one toast shown, or null; a new one replaces it.
  toast: Toast | null;
}

export const errorBannerMs = 15_000;
export const plainToastMs = 2_500;
export const toastMs = 5_000;

export class Notices extends Store<NoticesState> {
  private errorTimer: ReturnType<typeof setTimeout> | undefined;
  private toastTimer: ReturnType<typeof setTimeout> | undefined;

  constructor() {
    super({ error: null, toast: null });
  }

  // A text shows the banner (a new text restarts its time); null clears it.
  showError(text: string | null): void {
    clearTimeout(this.errorTimer);
    this.patch({ error: text });
    if (text !== null) this.errorTimer = setTimeout(() => this.patch({ error: null }), errorBannerMs);
  }

  // A text alone stays 2500 ms; a record its `ms`, else 5000 ms.
  showToast(toast: string | Toast): void {
    clearTimeout(this.toastTimer);
    const shown: Toast = typeof toast === "string" ? { text: toast } : toast;
    this.patch({ toast: shown });
    const ms = typeof toast === "string" ? plainToastMs : (toast.ms ?? toastMs);
    this.toastTimer = setTimeout(() => {
      if (this.getState().toast === shown) this.patch({ toast: null });
    }, ms);
  }

  hideToast(): void {
    clearTimeout(this.toastTimer);
    if (this.getState().toast !== null) this.patch({ toast: null });
  }

  // The screen went: nothing shows up later.
  reset(): void {
    clearTimeout(this.errorTimer);
    clearTimeout(this.toastTimer);
    this.set({ error: null, toast: null });
  }
}
