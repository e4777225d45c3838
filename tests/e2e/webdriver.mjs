// A small W3C WebDriver client over plain HTTP, enough to drive the real
// program through WebKitWebDriver.

// The key under which WebDriver names an element.
export const ELEMENT_KEY = 'element-6066-11e4-a52e-4f735466cecf';

export class WebDriverError extends Error {
  constructor(status, value) {
    super(`${value?.error ?? 'webdriver error'} (${status}): ${value?.message ?? ''}`);
    this.status = status;
    this.value = value;
  }
}

export class WebDriver {
  constructor(baseUrl) {
    this.baseUrl = baseUrl;
  }

  async request(method, path, body) {
    const response = await fetch(this.baseUrl + path, {
      method,
      headers: body === undefined ? {} : { 'content-type': 'application/json' },
      body: body === undefined ? undefined : JSON.stringify(body),
      signal: AbortSignal.timeout(120_000),
    });
    const json = await response.json().catch(() => ({}));
    if (!response.ok) throw new WebDriverError(response.status, json.value);
    return json.value;
  }

  status() {
    return this.request('GET', '/status');
  }

  // Starts the program with `args` and returns its session.
  async newSession(binary, args) {
    const value = await this.request('POST', '/session', {
      capabilities: { alwaysMatch: { 'webkitgtk:browserOptions': { binary, args } } },
    });
    return new Session(this, value.sessionId);
  }
}

export class Session {
  constructor(driver, id) {
    this.driver = driver;
    this.id = id;
  }

  request(method, path, body) {
    return this.driver.request(method, `/session/${this.id}${path}`, body);
  }

  // Milliseconds for page loads and scripts. Scripts wait for the page load
  // too; a navigation the program cancels makes navigate() wait for the whole
  // page-load time, so a test that expects one sets it short.
  setTimeouts({ pageLoad = 60_000, script = 30_000, implicit = 0 } = {}) {
    return this.request('POST', '/timeouts', { pageLoad, script, implicit });
  }

  title() {
    return this.request('GET', '/title');
  }

  url() {
    return this.request('GET', '/url');
  }

  navigate(url) {
    return this.request('POST', '/url', { url });
  }

  // Runs `script` (a function body) in the page; a returned promise is awaited.
  execute(script, args = []) {
    return this.request('POST', '/execute/sync', { script, args });
  }

  findElements(css) {
    return this.request('POST', '/elements', { using: 'css selector', value: css });
  }

  findElement(css) {
    return this.request('POST', '/element', { using: 'css selector', value: css });
  }

  // A WebDriver click (the browser's own pointer events) on an element that
  // findElement returned.
  click(element) {
    return this.request('POST', `/element/${element[ELEMENT_KEY]}/click`, {});
  }

  windowHandle() {
    return this.request('GET', '/window');
  }

  windowHandles() {
    return this.request('GET', '/window/handles');
  }

  switchToWindow(handle) {
    return this.request('POST', '/window', { handle });
  }

  // Polls `script` until it returns a truthy value; returns that value.
  async waitFor(script, { timeout = 60_000, interval = 100, args = [] } = {}) {
    const deadline = Date.now() + timeout;
    let last;
    for (;;) {
      try {
        last = await this.execute(script, args);
      } catch (e) {
        // The first page load may still be running on a busy machine.
        if (!(e instanceof WebDriverError && e.value?.error === 'timeout') || Date.now() > deadline) throw e;
        last = undefined;
      }
      if (last) return last;
      if (Date.now() > deadline) throw new Error(`timed out waiting for: ${script} (last: ${JSON.stringify(last)})`);
      await new Promise((r) => setTimeout(r, interval));
    }
  }

  delete() {
    return this.driver.request('DELETE', `/session/${this.id}`);
  }
}
