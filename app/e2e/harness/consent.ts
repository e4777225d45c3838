// A consent page of the stand-in sidecar answered with Allow in a tab of its
// own, as a person would in their browser.
import type { BrowserContext } from "playwright-core";

export interface ConsentAnswer {
  // Another address typed in ("Use another account"); the page's preselected one otherwise.
  otherAddress?: string;
}

// Opens `link`, allows, and closes the tab only once the loopback answer has
// loaded. Allow posts the form and the 303 sends the tab on to "/callback",
// which is what tells the sidecar; Chromium drops a close that lands while that
// navigation commits, and the page's close() then never returns. Waiting for
// the answer's own heading leaves nothing in flight when the tab closes.
export async function allowConsent(context: BrowserContext, link: string, answer: ConsentAnswer = {}): Promise<void> {
  const tab = await context.newPage();
  await tab.goto(link);
  if (answer.otherAddress !== undefined) {
    await tab.getByRole("radio", { name: "Use another account" }).check();
    await tab.getByRole("textbox", { name: "Email address" }).fill(answer.otherAddress);
  }
  await tab.getByRole("button", { name: "Allow" }).click();
  await tab.getByRole("heading", { name: "You're signed in" }).waitFor({ timeout: 20_000 });
  await tab.close();
}
