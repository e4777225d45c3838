/*
 * Holds the fixed text of the demo mailbox as constexpr tables and hands them out as read-only
 * spans. Each conversation is an array of Line entries whose who field picks a sender relative to
 * its Script: 0 is the Script's person, 1 is the account owner and 2 is the Script's second
 * person. kScripts ties every conversation to an account, to indices into kPeople, to a subject, a
 * category, an optional folder and a plain-text flag. Publishers, shops and notifiers supply the
 * material for newsletters, receipts and notifications, with "{n}" marking where a number goes.
 */
#include "store/demo_text.h"

namespace qp::sidecar::demo {
namespace {

// Positions in this array are the person and second values used in kScripts, and the comments mark
// each index. Appending is harmless, but inserting or removing an entry shifts every later
// reference. The lang field covers the five language codes used in the Script conversations.
constexpr Person kPeople[] = {
    /*0*/ {"Sofia Lindqvist", "sofia.lindqvist@gmail.com", "sv"},
    /*1*/ {"Ben Carter", "ben.carter@fastpost.net", "en"},
    /*2*/ {"Claire Dubois", "claire.dubois@atelier-lumiere.fr", "fr"},
    /*3*/ {"Henrik Vogel", "h.vogel@vogel-architekten.de", "de"},
    /*4*/ {"Lucía Romero", "lucia.romero@estudiosur.es", "es"},
    /*5*/ {"Marta Nowak", "marta.nowak@fjordwork.se", "en"},
    /*6*/ {"Jonas Berg", "jonas.berg@fjordwork.se", "en"},
    /*7*/ {"Anders Lindqvist", "anders.lindqvist@telia-post.se", "sv"},
    /*8*/ {"Priya Raman", "priya@northwind-labs.com", "en"},
    /*9*/ {"Tom Okafor", "tom.okafor@acme-outdoor.com", "en"},
    /*10*/ {"Noor Haddad", "noor@acme-outdoor.com", "en"},
};

// In non-English lines, attach and attachment_name are spelled out as their defaults so that the
// fifth field, the English rendering, can be given by position.
constexpr Line kBirthday[] = {
    {0, "Hej!\n\nMamma fyller 65 den 14:e. Ska vi gå ihop om en present? Jag tänkte på en helg på något spa i Båstad, "
        "hon har pratat om det sedan i somras.\n\nKram,\nSofia",
     Attach::none, {},
     "Hi!\n\nMum turns 65 on the 14th. Shall we go in together on a present? I was thinking of a spa weekend in "
      "Båstad, she has been talking about it since last summer.\n\nHugs,\nSofia"},
    {1, "Bra idé! Jag är med. Ska jag kolla priser på Hotell Skansen? Vi kan dela på tre med pappa om han vill vara "
        "med.",
     Attach::none, {},
     "Good idea! I'm in. Shall I check prices at Hotell Skansen? We can split it three ways with Dad if he wants "
      "to join."},
    {0, "Pappa har redan köpt något, typiskt. Men vi kör på det – du bokar och jag swishar dig halva.\n\n/S",
     Attach::none, {},
     "Dad has already bought something, typical. But let's go for it – you book and I'll send you half.\n\n/S"},
};

// An English-only conversation. Each line gives just who and text, so attach stays none and
// english stays empty.
constexpr Line kClimbing[] = {
    {0, "Hey Maya,\n\nAre you up for the climbing gym on Saturday? They reset the bouldering wall this week and "
        "apparently the new blue problems are brutal.\n\nThinking 10:00, coffee after?\n\nBen"},
    {1, "Yes please! 10 works. Can you bring the spare chalk bag? I left mine at the studio."},
    {0, "Sure thing. Also — Jonas might join, he's been training for that trip to Kalymnos."},
    {1, "Perfect, the more the merrier. See you at the entrance."},
};

// The middle line is a reply from the owner carrying a PNG attachment under the given file name.
// The English rendering still follows in the fifth field.
constexpr Line kCatalogue[] = {
    {0, "Bonjour Maya,\n\nMerci encore pour ton aide sur le catalogue de printemps. Est-ce que tu pourrais "
        "m'envoyer les trois illustrations de couverture en haute définition d'ici jeudi ?\n\nBelle journée,\n"
        "Claire",
     Attach::none, {},
     "Hello Maya,\n\nThanks again for your help with the spring catalogue. Could you send me the three cover "
      "illustrations in high resolution by Thursday?\n\nHave a lovely day,\nClaire"},
    {1, "Bonjour Claire,\n\nBien sûr ! Voici une première version de la couverture. Dis-moi si les couleurs te "
        "conviennent, je peux encore ajuster le bleu.",
     Attach::png, "couverture-printemps-v1.png",
     "Hello Claire,\n\nOf course! Here is a first version of the cover. Let me know if the colours work for you, "
      "I can still adjust the blue."},
    {0, "C'est magnifique ! Peut-être un bleu un peu plus profond pour le titre, sinon c'est parfait.\n\nMerci !",
     Attach::none, {},
     "It's wonderful! Perhaps a slightly deeper blue for the title, otherwise it's perfect.\n\nThank you!"},
};

// The correspondent's first message carries a PDF attachment. The Script using this conversation
// sits on account 2.
constexpr Line kQuote[] = {
    {0, "Hallo Frau Lindqvist,\n\nanbei wie besprochen unser Angebot für das Wegeleitsystem im Neubau an der "
        "Hafenstraße. Die Piktogramme würden wir gern mit Ihnen gemeinsam entwickeln.\n\nMit freundlichen Grüßen\n"
        "Henrik Vogel",
     Attach::pdf, "Angebot-2025-117.pdf",
     "Hello Ms Lindqvist,\n\nAs discussed, please find attached our quote for the wayfinding system in the new "
      "building on Hafenstraße. We would like to develop the pictograms together with you.\n\nKind "
      "regards\nHenrik Vogel"},
    {1, "Hallo Herr Vogel,\n\nvielen Dank für das Angebot. Ich schaue es mir bis Freitag an und melde mich mit "
        "Rückfragen.\n\nBeste Grüße\nMaya Lindqvist",
     Attach::none, {},
     "Hello Mr Vogel,\n\nThank you very much for the quote. I will look at it by Friday and get back to you with "
      "questions.\n\nBest regards\nMaya Lindqvist"},
};

// The only conversation here using Attach::inline_png. The text contains non-ASCII characters,
// including an emoji, stored as UTF-8 in the literals.
constexpr Line kGranada[] = {
    {0, "¡Hola Maya!\n\nTe mando unas fotos del viaje a Granada. La luz de la Alhambra al atardecer es una "
        "locura, tenías razón.\n\nUn abrazo,\nLucía",
     Attach::inline_png, "alhambra.png",
     "Hi Maya!\n\nI'm sending you some photos from the trip to Granada. The light on the Alhambra at sunset is "
      "incredible, you were right.\n\nA hug,\nLucía"},
    {1, "¡Qué maravilla! Me las guardo para el moodboard del proyecto de cerámica. ¿Me dejas usar la segunda?",
     Attach::none, {},
     "How wonderful! I'm keeping them for the moodboard of the ceramics project. May I use the second one?"},
    {0, "¡Claro que sí! Solo menciona que es mía 😊",
     Attach::none, {},
     "Of course! Just mention that it's mine 😊"},
};

// Uses who 2, which works because its Script sets second to 6. The only other conversation using
// who 2 is kDeadline, whose Script sets second to 10.
constexpr Line kFeedback[] = {
    {0, "Hi Maya,\n\nWe went through the portfolio site with the team today. Overall: love it. Three things:\n\n"
        "1. The case study pages load a little slowly on mobile.\n2. The contact form needs a privacy note.\n"
        "3. Could the project grid show the year?\n\nJonas has a few notes on the typography too.\n\nMarta"},
    {2, "Just the one note from me: the headline weight feels heavy next to the body text. Maybe try the 500 "
        "weight?\n\nJ."},
    {1, "Thanks both! I'll compress the images, add the privacy note and the years. Jonas — good call, I'll try "
        "500 and send a screenshot."},
    {0, "Sounds great. No rush, end of next week is fine."},
    {1, "Updated version is on the staging link. Let me know what you think!"},
};

// Its Script sets plain_text to true, so this correspondent is marked as writing plain text only.
constexpr Line kCar[] = {
    {0, "Hej Maya\n\nBilen är klar från verkstaden. De bytte bromsskivorna fram. Du kan hämta den när du vill, "
        "nyckeln ligger i brevlådan.\n\nPappa",
     Attach::none, {},
     "Hi Maya\n\nThe car is back from the garage. They replaced the front brake discs. You can pick it up "
      "whenever you like, the key is in the letterbox.\n\nDad"},
    {1, "Tack pappa! Jag kommer förbi på lördag förmiddag.",
     Attach::none, {},
     "Thanks Dad! I'll come by on Saturday morning."},
};

// Both PNG attachments come from the owner. The english field is left out because the lines are
// already in English.
constexpr Line kMoodboards[] = {
    {0, "Hi Maya,\n\nExcited to get started on the Northwind rebrand! As discussed, could you put together two "
        "or three moodboard directions before our kickoff? We're leaning towards something calm and technical, "
        "but not cold.\n\nBest,\nPriya"},
    {1, "Hi Priya,\n\nHere are three directions: \"Harbour\", \"Lab notebook\" and \"Northern light\". Attached "
        "is the first; the other two follow tomorrow.",
     Attach::png, "northwind-moodboard-harbour.png"},
    {0, "\"Harbour\" is a clear favourite here already. Can't wait to see the others."},
    {1, "Here's \"Northern light\" — my personal favourite, to be honest.", Attach::png,
     "northwind-moodboard-northern-light.png"},
};

// Two outside senders: who 0 is the Script's person (9) and who 2 its second (10). The owner's
// reply carries a PDF proof.
constexpr Line kDeadline[] = {
    {0, "Hi Maya,\n\nQuick heads-up: the printer moved our deadline for the autumn catalogue forward to the 20th. "
        "Is that doable on your side? Noor can help with the product shots.\n\nTom"},
    {2, "Hi Maya, I can have all product shots retouched by Monday. Where should I upload them?"},
    {1, "Hi both, the 20th works if the shots arrive Monday. Noor, please use the shared folder from last time. "
        "Proof attached for the first spread.",
     Attach::pdf, "acme-autumn-proof-spread-1.pdf"},
};

// Opens with who 1, so the owner writes first and the correspondent answers.
constexpr Line kInvoice[] = {
    {1, "Hi Tom,\n\nPlease find attached the invoice for the spring catalogue illustrations. Payment terms are "
        "30 days as agreed.\n\nThanks for the great collaboration!",
     Attach::pdf, "Invoice-LS-2025-031.pdf"},
    {0, "Thanks Maya, forwarded to accounts. Should be paid by the end of the month."},
};

// The same person (index 3) and account as kQuote, but a separate Script and therefore a separate
// thread.
constexpr Line kFonts[] = {
    {0, "Hallo Maya,\n\nkurze Frage: Sind die Schriftlizenzen für das Wegeleitsystem im Angebot enthalten, oder "
        "müssen wir die separat erwerben?\n\nViele Grüße\nHenrik",
     Attach::none, {},
     "Hello Maya,\n\na quick question: are the font licences for the wayfinding system included in the quote, or "
      "do we have to buy them separately?\n\nMany greetings\nHenrik"},
    {1, "Hallo Henrik,\n\ndie Lizenz für die Hausschrift ist enthalten; nur für die Web-Version bräuchtet ihr "
        "eine zusätzliche Lizenz. Ich schicke dir die Details.\n\nLiebe Grüße\nMaya",
     Attach::none, {},
     "Hello Henrik,\n\nthe licence for the house typeface is included; only for the web version would you need an "
      "additional licence. I'll send you the details.\n\nKind regards\nMaya"},
};

// Every line is in French and has an English rendering.
constexpr Line kDinner[] = {
    {0, "Coucou Maya,\n\nOn organise un petit dîner vendredi soir chez nous avec Julien et Inès. Tu viens ? "
        "Apporte juste ta bonne humeur (et peut-être du pain).\n\nBises,\nClaire",
     Attach::none, {},
     "Hi Maya,\n\nWe're having a little dinner on Friday evening at our place with Julien and Inès. Are you "
      "coming? Just bring your good mood (and maybe some bread).\n\nLove,\nClaire"},
    {1, "Avec plaisir ! J'apporte le pain et un dessert. 20h ?",
     Attach::none, {},
     "With pleasure! I'll bring the bread and a dessert. 8 pm?"},
    {0, "Parfait, 20h. À vendredi !",
     Attach::none, {},
     "Perfect, 8 pm. See you Friday!"},
};

// A short English exchange. Its Script marks it needs-reply.
constexpr Line kDesk[] = {
    {0, "Hi Maya,\n\nA desk just opened up in the shared studio on Skeppsbron — window seat, 2,400 SEK a month. "
        "Want me to hold it for you until Friday?\n\nJonas"},
    {1, "Ooh, tempting. Could I come by Thursday afternoon to have a look?"},
    {0, "Thursday works. I'm there from 13:00. Bring your good coffee."},
};

// A single incoming message with nothing after it, filed as needs-reply.
constexpr Line kRiso[] = {
    {0, "¡Hola!\n\nEl sábado 22 hay un taller de risografía en el estudio de Pablo. Son tres horas y se puede "
        "imprimir en dos colores. ¿Te apuntas?\n\nLucía",
     Attach::none, {},
     "Hi!\n\nOn Saturday the 22nd there is a risograph workshop at Pablo's studio. It's three hours and you can "
      "print in two colours. Are you in?\n\nLucía"},
};

// Shares person 1 with kClimbing but is plain text, on account 1.
constexpr Line kSublet[] = {
    {0, "Hey,\n\nRandom question: you spent a month in Lisbon last year, right? A friend is looking for a sublet "
        "in Alfama or Graça for May. Any leads?\n\nBen"},
    {1, "I do! My host Ana rents out the flat above hers. I'll ask if it's free in May and put you two in touch."},
    {0, "Legend. Thank you!"},
};

// One incoming line only, on account 2.
constexpr Line kLinocut[] = {
    {0, "Hi Maya,\n\nThe print shop says the linocut posters are ready for pickup. They come out really nicely — "
        "the red is exactly what you wanted.\n\nMarta"},
};

// The only line is from the owner, so this thread holds no incoming message.
constexpr Line kLunch[] = {
    {1, "Hi Jonas,\n\nAre you free for lunch on Wednesday? I'd like to pick your brain about the Northwind "
        "pitch."},
};

// Field order is account, person, second, subject, category, folder, plain_text and lines. Every
// person and second index is in range for kPeople or is -1. Category is "other" or "needs-reply".
// Folder is empty, a plain label id or a dotted name.
constexpr Script kScripts[] = {
    {1, 0, -1, "Mammas födelsedag", "other", "Label_1", false, kBirthday},
    {1, 1, -1, "Climbing on Saturday?", "needs-reply", "", false, kClimbing},
    {1, 2, -1, "Illustrations pour le catalogue", "other", "Label_3", false, kCatalogue},
    {2, 3, -1, "Angebot Wegeleitsystem Hafenstraße", "needs-reply", "", false, kQuote},
    {1, 4, -1, "Fotos de Granada", "other", "Label_2", false, kGranada},
    {1, 5, 6, "Portfolio site – feedback round", "needs-reply", "Label_3", false, kFeedback},
    {1, 7, -1, "Bilen", "other", "Label_1", true, kCar},
    {2, 8, -1, "Northwind rebrand – moodboards", "needs-reply", "Clients.Northwind", false, kMoodboards},
    {2, 9, 10, "Acme autumn catalogue: print deadline", "needs-reply", "Clients.Acme", false, kDeadline},
    {2, 9, -1, "Invoice LS-2025-031", "other", "Invoices", false, kInvoice},
    {2, 3, -1, "Kurze Frage zu den Schriftlizenzen", "other", "", false, kFonts},
    {1, 2, -1, "Dîner vendredi ?", "other", "", false, kDinner},
    {1, 6, -1, "Desk in the shared studio", "needs-reply", "", false, kDesk},
    {1, 4, -1, "¿Te apuntas al taller de risografía?", "needs-reply", "", false, kRiso},
    {1, 1, -1, "Sublet in Lisbon", "other", "Label_2", true, kSublet},
    {2, 5, -1, "Linocut posters ready", "other", "", false, kLinocut},
    {1, 6, -1, "Lunch on Wednesday?", "other", "", false, kLunch},
};

// Six headlines per publisher. Each list is referenced by exactly one kPublishers entry through a
// span.
constexpr std::string_view kLoafHeadlines[] = {
    "Why your sourdough is flat (and how to fix it)", "The 72-hour focaccia", "Rye, but make it fluffy",
    "Baker's percentages, explained", "Laminating by hand without tears", "A cardamom bun field guide"};
constexpr std::string_view kDesignHeadlines[] = {
    "Wayfinding in Nordic hospitals", "The return of the grotesque", "Inside a Copenhagen type foundry",
    "Colour systems that survive print", "Ten posters from the Malmö biennale", "Designing for long winters"};
constexpr std::string_view kTrailHeadlines[] = {
    "Spring sale: 30% off shell jackets", "New: the Fjällvandrare 45 backpack", "Last chance – free shipping",
    "Members' weekend: double points", "Our repair service is back", "Trail guide: Kungsleden in five days"};
constexpr std::string_view kStackHeadlines[] = {
    "SQLite is all you need (mostly)", "A gentle guide to WebSockets", "Keyboard-first interfaces",
    "The case against infinite scroll", "What we learned from 10 years of email", "Boring technology, revisited"};
constexpr std::string_view kCinemaHeadlines[] = {
    "This week at City Cinema: Kurosawa retrospective", "Premiere night and Q&A", "Silent films with live piano",
    "Family matinées are back", "Nordic noir double bill", "Late-night cult classics"};
constexpr std::string_view kGardenHeadlines[] = {
    "Sow now: tomatoes and chillies", "Balcony herbs that survive neglect", "Composting in small spaces",
    "Planning a pollinator border", "Pruning roses without fear", "Seed swaps near you"};

// Field order follows Publisher: name, email, site, pixel, gmail_label, category, headlines and
// blurb. For every entry except one, the pixel address sits on a host other than the site field.
// gmail_label is either CATEGORY_PROMOTIONS or CATEGORY_UPDATES.
constexpr Publisher kPublishers[] = {
    {"The Weekly Loaf", "hello@weeklyloaf.news", "https://weeklyloaf.news",
     "https://weeklyloaf.us21.list-manage.com/track/open.php?u=8f2a61c0b7&id=4e1d09a2c3", "CATEGORY_PROMOTIONS",
     "newsletters", kLoafHeadlines, "Fresh from the oven: recipes, techniques and stories from home bakers."},
    {"Nordic Design Digest", "digest@nordicdesign.io", "https://nordicdesign.io",
     "https://u4821937.ct.sendgrid.net/wf/open?upn=Xk2mQ9-3Fz7Lr0pW1aB", "CATEGORY_UPDATES", "newsletters",
     kDesignHeadlines, "The best of Scandinavian design, every Thursday."},
    {"Trailhead Outfitters", "news@trailhead-outfitters.com", "https://trailhead-outfitters.com",
     "https://click.exct.net/open.aspx?ffcb10-fe8a1c7775600d7b-fe2117", "CATEGORY_PROMOTIONS", "newsletters",
     kTrailHeadlines, "Gear for the long way round."},
    {"Stackframe Weekly", "stackframe@substack.com", "https://stackframe.substack.com",
     "https://email.substack.com/o/eJxVkMtuwyAQRb9m2FWCMTbOgoWbqr9hYTxJkDBYPFr17ztukkrZ", "CATEGORY_UPDATES",
     "newsletters", kStackHeadlines, "Essays on software that lasts."},
    {"City Cinema", "program@citycinema.se", "https://citycinema.se", "https://citycinema.se/p/open.gif",
     "CATEGORY_PROMOTIONS", "newsletters", kCinemaHeadlines, "What's on this week."},
    {"Gardening Monthly", "hello@gardeningmonthly.co", "https://gardeningmonthly.co",
     "https://gardeningmonthly.cmail20.com/t/d-o-ahkdtl-l/o.gif", "CATEGORY_PROMOTIONS", "newsletters",
     kGardenHeadlines, "Grow something this month."},
};

// The last field is pdf, which is true for three of the six shops. Currency is either SEK or EUR.
constexpr Shop kShops[] = {
    {"Nordlys Books", "orders@nordlysbooks.se", "\"The Shape of Design\" (paperback)", "SEK", false},
    {"Nordbanan", "no-reply@nordbanan.se", "Train ticket Stockholm C – Göteborg C", "SEK", true},
    {"Tonality", "receipts@tonality.fm", "Tonality Premium (1 month)", "EUR", false},
    {"Cykelverket", "kvitto@cykelverket.se", "Service: gear tune-up and new chain", "SEK", true},
    {"Paperhaus", "shop@paperhaus.de", "Risograph paper, A3, 500 sheets", "EUR", true},
    {"Matkassen", "hej@matkassen.se", "Weekly vegetarian box (4 portions)", "SEK", false},
};

// Each of these subjects has a "{n}" placeholder. Some later lists mix subjects with and without
// one.
constexpr std::string_view kForgeSubjects[] = {
    "[lindqvist/portfolio] Pull request #{n}: Compress case study images",
    "[lindqvist/portfolio] Issue #{n}: Contact form needs a privacy note",
    "[lindqvist/portfolio] Build failed on main (run {n})",
    "[lindqvist/type-specimen] New comment on #{n}"};
// Only the first bank subject contains "{n}"; the other two have nothing to replace.
constexpr std::string_view kBankSubjects[] = {"Card payment of {n}.00 SEK", "Your statement for the month is ready",
                                              "New sign-in to Nordbank Online"};
// Each parcel subject repeats the "#PW{n}" form that the Parcelway body also uses.
constexpr std::string_view kParcelSubjects[] = {"Your parcel is on its way (#PW{n})",
                                                "Your parcel has been delivered (#PW{n})",
                                                "Choose a pickup point for #PW{n}"};
// The middle subject has no placeholder and names one of the kPeople entries directly.
constexpr std::string_view kSocialSubjects[] = {"You have {n} new connection requests",
                                                "Jonas Berg mentioned you in a post",
                                                "Your post got {n} reactions"};
// Only the digest subject carries "{n}".
constexpr std::string_view kForumSubjects[] = {"[Risograph Printers] Re: Ink drying times in winter",
                                               "[Risograph Printers] Digest #{n}"};

// Field order follows Notifier: name, email, gmail_label, subjects, body and pixel. Two entries
// have an empty pixel, meaning no tracking picture. Some bodies and pixels also contain "{n}".
constexpr Notifier kNotifiers[] = {
    {"Forgehub", "notifications@forgehub.dev", "CATEGORY_UPDATES", kForgeSubjects,
     "Marta Nowak commented:\n\nLooks good to me — one small thing, see line {n}.\n\n— Reply to this email "
     "directly or view it on Forgehub.",
     "https://github.com/notifications/beacon/AB3KQ7VYH2J6{n}.gif"},
    {"Nordbank", "no-reply@nordbank.se", "CATEGORY_UPDATES", kBankSubjects,
     "Hello Maya,\n\nThis is a notification about activity on your account ending in 4{n}. If you don't "
     "recognise it, call us on 0771-22 11 00.\n\nNordbank",
     ""},
    {"Parcelway", "noreply@parcelway.se", "CATEGORY_UPDATES", kParcelSubjects,
     "Hi Maya,\n\nTrack your parcel #PW{n} in the Parcelway app or on our website.\n\nParcelway",
     "https://parcelway.se/o/{n}/pixel.png"},
    {"Connectr", "notifications@connectr.social", "CATEGORY_SOCIAL", kSocialSubjects,
     "Hi Maya,\n\nSee what's new in your network on Connectr.\n\nYou're receiving this because you have an "
     "account on Connectr.",
     "https://www.google-analytics.com/collect?v=1&tid=UA-481{n}&t=event&ec=email"},
    {"Risograph Printers", "risograph-printers@groups.inklist.org", "CATEGORY_FORUMS", kForumSubjects,
     "Has anyone found a good way to speed up drying in a cold studio? Message #{n} in the group.", ""},
};

}  // namespace

// Each accessor wraps a static constexpr array, so the span takes its length from the array and
// stays valid for the whole program.
std::span<const Person> people() { return kPeople; }
std::span<const Script> scripts() { return kScripts; }
std::span<const Publisher> publishers() { return kPublishers; }
std::span<const Shop> shops() { return kShops; }
std::span<const Notifier> notifiers() { return kNotifiers; }

}  // namespace qp::sidecar::demo
