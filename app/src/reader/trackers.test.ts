// @vitest-environment jsdom
import { describe, expect, test } from "vitest";
import { sanitizeEmailHtml } from "./sanitize";
import { blockedTrackersText, isHiddenImage, removeTrackerImages, trackerName, trackerTable } from "./trackers";

describe("trackerName", () => {
  test("the table has its 31 rows", () => {
    expect(trackerTable).toHaveLength(31);
  });

  test.each([
    // domain: the domain itself or any name under it, with the row's path
    ["https://list-manage.com/track/open.php?u=1", "Mailchimp"],
    ["https://us5.list-manage.com/track/open.php?u=1", "Mailchimp"],
    ["https://mandrillapp.com/track/open.php?u=1", "Mailchimp"],
    ["https://github.com/notifications/beacon/AB3KQ.gif", "GitHub"],
    ["https://www.google-analytics.com/collect?v=1", "Google Analytics"],
    ["https://www.google-analytics.com/g/collect?v=2", "Google Analytics"],
    ["https://region1.google-analytics.com/r/collect", "Google Analytics"],
    ["https://a.r.us-east-1.awstrack.me/I0/0100/abc", "Amazon SES"],
    ["https://x.mjt.lu/oo/abc", "Mailjet"],
    ["https://r20.rs6.net/on.jsp?a=1", "Constant Contact"],
    ["https://www.linkedin.com/emimp/ip_abc.gif", "LinkedIn"],
    ["https://medium.com/_/stat?event=open", "Medium"],
    ["https://email.mailgun.net/o/abc", "Mailgun"],
    ["https://email.mailgun.org/o/abc", "Mailgun"],
    ["https://news.substack.com/o/abc", "Substack"],
    ["https://mailtrack.io/trace/mail/abc.png", "Mailtrack"],
    ["https://x.sparkpostmail.com/q/abc", "SparkPost"],
    ["https://wzrkt.com/r", "CleverTap"],
    // domain without a path pattern
    ["https://pstmrk.it/open?x", "Postmark"],
    ["https://abc.hubspotlinks.com/Cto/x", "HubSpot"],
    ["https://emltrk.com/v2/abc", "Litmus"],
    // exact host names, one or two of them
    ["https://trk.klaviyo.com/open", "Klaviyo"],
    ["https://t.hubspotemail.net/e2t/to/x", "HubSpot"],
    ["https://t.hubspotfree.net/e2t/to/x", "HubSpot"],
    ["https://via.intercom.io/o?x", "Intercom"],
    ["https://intercom-mail.com/via/o?x", "Intercom"],
    ["https://r.superhuman.com/abc.png", "Superhuman"],
    ["https://track.mixmax.com/x", "Mixmax"],
    ["https://t.yesware.com/t/x", "Yesware"],
    ["https://mailfoogae.appspot.com/t?x", "Streak"],
    ["https://track.customer.io/e/o/abc", "Customer.io"],
    ["https://links.iterable.com/e/eo?x", "Iterable"],
    // host name families with digits
    ["https://gardeningmonthly.cmail20.com/t/d-o-abc/o.gif", "Campaign Monitor"],
    ["https://x.createsend.com/t/abc", "Campaign Monitor"],
    ["https://x.createsend1.com/t/abc", "Campaign Monitor"],
    ["https://r.sendibt3.com/tr/op/abc", "Brevo"],
    ["https://x.sendinblue.com/abc", "Brevo"],
    // no host pattern: the path alone
    ["https://u123.ct.sendgrid.net/wf/open?upn=x", "SendGrid"],
    ["https://links.example.com/wf/open?upn=x", "SendGrid"],
    // path patterns that ignore case, or must match exactly
    ["https://cl.s7.exct.net/OPEN.aspx?ffcb10", "Salesforce"],
    ["https://www.facebook.com/tr?id=1", "Facebook"],
    ["https://www.facebook.com/tr/", "Facebook"],
    ["http://www.facebook.com/tr", "Facebook"],
  ])("%s is %s", (url, name) => {
    expect(trackerName(url)).toBe(name);
  });

  test.each([
    ["a Mailchimp address that is no open pixel", "https://us5.list-manage.com/subscribe"],
    ["a look-alike domain", "https://notlist-manage.com/track/open.php"],
    ["a look-alike suffix", "https://list-manage.com.example.org/track/open.php"],
    ["a name under an exact host", "https://x.trk.klaviyo.com/open"],
    ["an exact path with more after it", "https://x.example.com/wf/open/x"],
    ["a Facebook page, not its pixel", "https://www.facebook.com/trips"],
    ["a path that differs in case", "https://x.awstrack.me/i0/abc"],
    ["the cmail family without digits", "https://x.cmail.com/t/abc"],
    ["a Brevo number with two digits", "https://r.sendibt33.com/x"],
    ["CleverTap with more path", "https://wzrkt.com/r/x"],
    ["an ordinary picture", "https://example.com/logo.png"],
    ["not http", "ftp://list-manage.com/track/open"],
    ["not a URL", "list-manage.com/track/open"],
  ])("%s is no tracker", (_, url) => {
    expect(trackerName(url)).toBeNull();
  });
});

describe("isHiddenImage", () => {
  const img = (attributes: string) =>
    new DOMParser().parseFromString(`<img ${attributes}>`, "text/html").querySelector("img")!;

  test.each([
    ['width="1" height="1"', true],
    ['width="1"', false],
    ['style="width:2px;height:2px"', true],
    ['style="width: 2px !important; height: 2PX"', true],
    ['width="2.0" height="0"', true],
    ['width="3" height="1"', false],
    ['width="1" height="50%"', false],
    ['width="1" style="height:auto"', false],
    ['style="max-width:1px;max-height:1px"', false],
    ['style="opacity:0.5"', false],
    ['style="opacity: 0"', true],
    ['style="opacity:0;"', true],
    ['style="opacity:.5"', false],
    ['style="max-width:0"', true],
    ['style="max-height: 0px"', true],
    ['style="max-width:0.5em"', false],
    ['style="DISPLAY: none"', true],
    ['style="visibility:hidden"', true],
    ['width="600" height="300"', false],
  ])("%s → %s", (attributes, hidden) => {
    expect(isHiddenImage(img(attributes))).toBe(hidden);
  });
});

describe("removeTrackerImages", () => {
  test("removes known pixels and hidden pictures, and nothing else", () => {
    const html =
      '<p>Hi</p><img src="https://us5.list-manage.com/track/open.php?u=1" alt="">' +
      '<a href="https://example.com/"><img src="https://example.com/pixel.gif" width="1" height="1"></a>' +
      '<img src="https://example.com/hero.jpg" width="600">' +
      '<img src="cid:spacer" width="1" height="1"><img src="data:image/gif;base64,R0lGOD" width="1" height="1">';
    const { html: out, blocked } = removeTrackerImages(html);
    expect(blocked).toEqual([{ name: "Mailchimp" }, { name: null }]);
    expect(out).toBe(
      '<p>Hi</p><a href="https://example.com/"></a><img src="https://example.com/hero.jpg" width="600">' +
        '<img src="cid:spacer" width="1" height="1"><img src="data:image/gif;base64,R0lGOD" width="1" height="1">',
    );
  });

  test("a pixel whose address starts with white space, which browsers skip, is removed too", () => {
    const html = sanitizeEmailHtml(
      '<img src=" https://us5.list-manage.com/track/open.php?u=1"><img src="\thttps://example.com/p.gif" width="1" height="1">',
    );
    expect(removeTrackerImages(html)).toEqual({ html: "", blocked: [{ name: "Mailchimp" }, { name: null }] });
  });

  test("a hidden picture with an address that does not parse is still removed", () => {
    expect(removeTrackerImages('<img src="http://[bad" width="0" height="0">').blocked).toEqual([{ name: null }]);
  });

  test.each([
    ["no pictures", "<p>Hello &amp; <b>welcome</b></p>"],
    ["only ordinary remote pictures", "<p>x</p><IMG  src='https://example.com/a.png'>"],
    ["an inline pixel", '<img src="cid:x" width="1" height="1">'],
    ["empty", ""],
  ])("%s: the identical text comes back", (_, html) => {
    const result = removeTrackerImages(html);
    expect(result.html).toBe(html);
    expect(result.blocked).toEqual([]);
  });
});

describe("blockedTrackersText", () => {
  test.each([
    [[], ""],
    [[{ name: "Mailchimp" }], "Mailchimp"],
    [[{ name: null }], "a hidden image"],
    [[{ name: "Mailchimp" }, { name: "Mailchimp" }, { name: null }], "Mailchimp and a hidden image"],
    [[{ name: null }, { name: null }, { name: null }], "3 hidden images"],
    [[{ name: "Mailchimp" }, { name: null }, { name: "HubSpot" }, { name: null }], "Mailchimp, HubSpot and 2 hidden images"],
  ])("%j → %s", (blocked, text) => {
    expect(blockedTrackersText(blocked)).toBe(text);
  });
});
