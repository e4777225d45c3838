// ai.translate: the stand-in translation service. Deterministic, from fixed
// rules and the store: the source language is guessed from its script or its
// common words; a message with a stored translation into the target gets it;
// any other text comes back marked with the target language.
#include <algorithm>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/uscript.h>

#include "methods/ai.h"
#include "methods/method_table.h"
#include "methods/params.h"

namespace qp::sidecar {
namespace {

// A real provider translates only so much of a long text at once.
constexpr int32_t kMaxCharacters = 4000;
// The instructions sent with each text to translate, in tokens.
constexpr int64_t kTranslatePromptTokens = 150;

struct LanguageWords {
  std::string_view language;
  std::string_view words;  // separated by single spaces, lower case
};

// The same common words the reader guesses a mail's language by, so both
// name a text alike.
constexpr LanguageWords kWordLists[] = {
    {"English",
     "the and to of is you that it for in on with this are be have we your will please not at can from our thanks "
     "regards would"},
    {"Finnish",
     "ja on ei se että olen kiitos tämä mutta kanssa voi ole myös tai jos niin kun mitä sinä minä hei terveisin "
     "oli ovat nyt vielä siitä meidän teidän voisitko"},
    {"Swedish",
     "och att det är som för på med inte jag vi har en ett av till om men kan du hej tack vänliga hälsningar eller "
     "från också mycket"},
    {"Danish",
     "og at det er som for på med ikke jeg vi har en et af til om men kan du hej tak venlig hilsen eller fra også "
     "meget"},
    {"Norwegian",
     "og at det er som for på med ikke jeg vi har en et av til om men kan du hei takk vennlig hilsen eller fra "
     "også mye"},
    {"German",
     "und der die das ist nicht ich sie wir mit für auf ein eine zu von dem den es bitte danke grüße haben wird "
     "auch sind können ihr"},
    {"French",
     "le la les et est de des une un je vous nous pour pas que qui dans avec sur merci bonjour cordialement ce il "
     "ne sont votre"},
    {"Spanish",
     "el la los las y es de que en un una por para con no se gracias hola saludos su al lo como más pero está "
     "usted"},
    {"Italian",
     "il la e di che è un una per non con sono del della grazie ciao saluti ho mi ti si anche come questo alla"},
    {"Portuguese",
     "o a os as e de que em um uma para com não se obrigado obrigada olá cumprimentos por mais mas você está do da"},
    {"Dutch",
     "de het een en is van ik je niet dat op te met voor zijn we wij bedankt groeten hallo maar ook heb er deze"},
    {"Estonian", "ja on ei see et kas aga ma sa me te tänan aitäh tere palun mis oli siis kui ka või seda olen"},
    {"Polish", "i w nie się na jest że to z do jak ale dziękuję dzień dobry pozdrawiam czy mam jestem tak już od po"},
};

// Word → the indexes of the lists that hold it, built once.
const std::unordered_map<std::string, std::vector<size_t>>& word_index() {
  static const auto index = [] {
    std::unordered_map<std::string, std::vector<size_t>> out;
    for (size_t i = 0; i < std::size(kWordLists); ++i) {
      std::string_view rest = kWordLists[i].words;
      while (!rest.empty()) {
        size_t end = rest.find(' ');
        out[std::string(rest.substr(0, end))].push_back(i);
        rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 1);
      }
    }
    return out;
  }();
  return index;
}

bool is_kana(UChar32 c) { return c >= 0x3040 && c <= 0x30FF; }

// The language of a text: a script most of its letters share, else the word
// list with most hits (the earlier list keeps a tie), else English.
std::string guess_language(const icu::UnicodeString& text) {
  int letters = 0, kana = 0, han = 0, hangul = 0, cyrillic = 0, arabic = 0;
  bool ukrainian = false;
  for (int32_t i = 0; i < text.length(); i = text.moveIndex32(i, 1)) {
    UChar32 c = text.char32At(i);
    if (!u_isalpha(c)) continue;
    ++letters;
    UErrorCode status = U_ZERO_ERROR;
    UScriptCode script = uscript_getScript(c, &status);
    if (is_kana(c)) ++kana;
    else if (script == USCRIPT_HAN) ++han;
    else if (script == USCRIPT_HANGUL) ++hangul;
    else if (script == USCRIPT_ARABIC) ++arabic;
    else if (script == USCRIPT_CYRILLIC) {
      ++cyrillic;
      UChar32 lower = u_tolower(c);
      ukrainian = ukrainian || lower == 0x0456 || lower == 0x0457 || lower == 0x0454 || lower == 0x0491;
    }
  }
  if (letters == 0) return "English";
  auto most = [letters](int n) { return n * 10 > letters * 3; };
  if (most(kana + han)) return kana > 0 ? "Japanese" : "Chinese";
  if (most(hangul)) return "Korean";
  if (most(arabic)) return "Arabic";
  if (most(cyrillic)) return ukrainian ? "Ukrainian" : "Russian";

  icu::UnicodeString lower(text);
  lower.toLower(icu::Locale::getRoot());
  std::vector<int> scores(std::size(kWordLists), 0);
  const auto& index = word_index();
  int32_t i = 0;
  while (i < lower.length()) {
    while (i < lower.length() && !u_isalpha(lower.char32At(i))) i = lower.moveIndex32(i, 1);
    int32_t start = i;
    while (i < lower.length() && u_isalpha(lower.char32At(i))) i = lower.moveIndex32(i, 1);
    if (start == i) break;
    std::string word;
    lower.tempSubStringBetween(start, i).toUTF8String(word);
    if (auto found = index.find(word); found != index.end()) {
      for (size_t list : found->second) ++scores[list];
    }
  }
  auto best = std::max_element(scores.begin(), scores.end());
  if (*best == 0) return "English";
  return std::string(kWordLists[best - scores.begin()].language);
}

bool same_language(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [](char x, char y) { return std::tolower(static_cast<unsigned char>(x)) ==
                                                std::tolower(static_cast<unsigned char>(y)); });
}

// Whether the user has AI translation on, as `ai.status` reports it.
bool translation_enabled(MethodContext& ctx) {
  auto status = method_table().call(ctx, "ai.status", nlohmann::json::object());
  if (!status.ok()) return false;
  const auto& enabled = (*status)["enabled"];
  return enabled.is_object() && enabled.value("translate", false);
}

// ai.translate {text, to, messageId?} → {from, same, text, cut}.
MethodResult ai_translate(MethodContext& ctx, const nlohmann::json& params) {
  auto text = string_param(params, "text");
  if (!text) return fail(text.error());
  auto to = string_param(params, "to");
  if (!to) return fail(to.error());
  if (to->find_first_not_of(" \t") == std::string::npos) return fail("invalid params: to must name a language");
  std::optional<std::string> message_id;
  if (auto it = params.find("messageId"); it != params.end() && !it->is_null()) {
    auto id = string_param(params, "messageId");
    if (!id) return fail(id.error());
    message_id = *id;
  }
  if (!translation_enabled(ctx)) return fail("AI translation is turned off. Turn it on in Settings, under AI.");
  if (text->find_first_not_of(" \t\r\n") == std::string::npos) return fail("There is no text to translate.");

  icu::UnicodeString source = icu::UnicodeString::fromUTF8(*text);
  bool cut = source.countChar32() > kMaxCharacters;
  if (cut) source.truncate(source.moveIndex32(0, kMaxCharacters));
  std::string from = guess_language(source);
  std::string shown;
  source.toUTF8String(shown);

  if (same_language(from, *to)) return nlohmann::json{{"from", from}, {"same", true}, {"text", shown}, {"cut", cut}};
  if (message_id) {
    auto stored = ctx.store.run([&](Database& db) -> std::optional<std::string> {
      auto stmt = db.prepare("SELECT text FROM message_translations WHERE message_id = ?1 AND language = ?2");
      stmt.bind_all(*message_id, *to);
      if (!stmt.step()) return std::nullopt;
      return stmt.text(0);
    });
    // The stored translation is of the whole message.
    if (stored) return nlohmann::json{{"from", from}, {"same", false}, {"text", *stored}, {"cut", false}};
  }
  // A translation made now is a request to the provider; its tokens are
  // counted at about four characters each, the instructions included.
  int64_t tokens = static_cast<int64_t>(shown.size()) / 4 + 1;
  ctx.store.run([&](Database& db) { record_ai_call(db, ctx.now_ms(), kTranslatePromptTokens + tokens, tokens); });
  return nlohmann::json{{"from", from}, {"same", false}, {"text", "[" + *to + "] " + shown}, {"cut", cut}};
}

}  // namespace

void add_translate_methods(MethodTable& table) { table.add("ai.translate", ai_translate); }

}  // namespace qp::sidecar
