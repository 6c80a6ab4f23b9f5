// What the player reads: the language files name each thing one way, the Russian texts quote with «»,
// the pictures carry no words of a language, and the coin picture stands only for gold being taken.

#include "tools/datacheck/DataCheck.h"

#include <pugixml.hpp>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <map>
#include <set>
#include <string>

namespace fs = std::filesystem;

namespace datacheck {

namespace {

using Texts = std::map<std::string, std::string>;

bool ReadTexts(const std::string& path, Texts* texts)
{
    pugi::xml_document doc;
    if (!doc.load_file(path.c_str())) return false;
    for (const pugi::xpath_node& node : doc.select_nodes("//String"))
        (*texts)[node.node().attribute("id").value()] = node.node().text().get();
    return true;
}

// The text in lower case, for the Latin and Cyrillic letters of the sample's two languages, without the
// spaces at its ends.
std::u32string Folded(const std::string& utf8)
{
    std::u32string out;
    for (size_t i = 0; i < utf8.size();) {
        const unsigned char lead = static_cast<unsigned char>(utf8[i]);
        char32_t c = lead;
        size_t length = 1;
        if (lead >= 0xE0 && i + 2 < utf8.size()) {
            c = ((lead & 0x0F) << 12) | ((utf8[i + 1] & 0x3F) << 6) | (utf8[i + 2] & 0x3F);
            length = 3;
        } else if (lead >= 0xC0 && i + 1 < utf8.size()) {
            c = ((lead & 0x1F) << 6) | (utf8[i + 1] & 0x3F);
            length = 2;
        }
        if (c >= U'A' && c <= U'Z') c += 0x20;
        if (c >= 0x410 && c <= 0x42F) c += 0x20;
        if (c == 0x401) c = 0x451;
        out += c;
        i += length;
    }
    const size_t first = out.find_first_not_of(U' ');
    if (first == std::u32string::npos) return std::u32string();
    return out.substr(first, out.find_last_not_of(U' ') - first + 1);
}

// Whether a word begins with the counter's name but for the name's last two letters (its last one, of a
// name of three): a case or count form of it ("досок" of the counter "Доски", "еды" of "Еда", "board" of
// "Boards").
bool FormOfName(const std::u32string& word, const std::u32string& counter)
{
    const size_t stem = counter.size() > 3 ? counter.size() - 2 : counter.size() == 3 ? 2 : counter.size();
    return word.size() >= stem && word.compare(0, stem, counter, 0, stem) == 0;
}

// Whether a price word (as Folded gives it) names the counter: the counter's name, a form of it before a
// colon ("досок: 20"), or, where the word holds the amount's place ("%d", its count forms split by "|",
// " %d досок| %d доска| %d доски"), every form's word a form of the name.
bool NamesCounter(std::u32string price, const std::u32string& counter)
{
    if (price == counter) return true;
    if (price.find(U"%d") != std::u32string::npos) {
        size_t start = 0;
        while (start <= price.size()) {
            const size_t bar = std::min(price.find(U'|', start), price.size());
            std::u32string word = price.substr(start, bar - start);
            for (size_t place = word.find(U"%d"); place != std::u32string::npos; place = word.find(U"%d"))
                word.erase(place, 2);
            word.erase(std::remove(word.begin(), word.end(), U' '), word.end());
            if (!FormOfName(word, counter)) return false;
            start = bar + 1;
        }
        return true;
    }
    if (price.empty() || price.back() != U':') return false;
    price.pop_back();
    while (!price.empty() && price.back() == U' ') price.pop_back();
    return FormOfName(price, counter);
}

// The price words the shop and the dialogs put before an amount, and the stock counter each names.
const struct {
    const char* priceWord;
    const char* counterTip;
} kPriceWords[] = {
    {"FOOD", "TIP_RES_FOOD"}, {"WOOD", "TIP_RES_BOARDS"}, {"STONES", "TIP_RES_BRICKS"}, {"SILVER", "TIP_RES_SILVER"}};

// Things the texts name one way: the text whose words before its colon are the thing's name, and the texts
// that speak of it (a Russian tip called the gems "stones" where the win dialog said "самоцветы", and the
// shop called the quarry's granite "stone" in one line and "granite" in the next).
const struct {
    const char* nameId;
    const char* mentions[7];
} kNamedThings[] = {
    {"UI_GEMS",
     {"UI_GEMS_ABOUT", "TIP_RED_GEM", "TIP_BAR_POWER", "TIP_BAR_SPEED", "TIP_BAR_ORATORY", "TIP_LEVEL_BADGE"}},
    {"TIP_RES_STONES",
     {"NO_GRANITE_IN_REACH", "TIP_QUARRY_NO_GRANITE", "UI_SHOP_NO_GRANITE", "UI_SHOP_ROW_NO_GRANITE", "ABOUT_QUARRY1",
      "UI_ABOUT_IDLE_NO_GRANITE", "PLACE_KEEP_ROOM_QUARRY"}},
};

// The texts that send the player to the shop: each calls it what the shop's own title does (the Russian
// title named it one way while the foreman's cloud and the button's tip named it another).
const char* const kShopMentions[] = {"TIP_SHOP_BUTTON", "TUT_BUILD_WELL", "TIP_RES_COUNTER"};

// A note's words without its colour codes ("^1A4A9A^Saved in the cave^oldclr^" gives "Saved in the cave").
std::string NoteWords(const std::string& text)
{
    std::string words;
    bool code = false;
    for (const char c : text) {
        if (c == '^')
            code = !code;
        else if (!code)
            words += c;
    }
    return words;
}

void CheckLanguage(CheckContext& ctx, const std::string& file, const Texts& texts, bool guillemets)
{
    const auto find = [&texts](const char* id) {
        const auto at = texts.find(id);
        return at == texts.end() ? std::string() : at->second;
    };
    if (guillemets)
        for (const auto& text : texts)
            if (text.second.find('"') != std::string::npos)
                ctx.Problem(file + ": " + text.first + " quotes with \"\", not with «»");
    // A line break a text forces falls between sentences: one in the middle of a sentence (the hourglass's
    // tip ended a line on "stands still" where the box had room for more) reads as two broken halves.
    for (const auto& text : texts) {
        const std::string& words = text.second;
        for (size_t at = words.find("\\n"); at != std::string::npos; at = words.find("\\n", at + 2)) {
            const bool ended = (at >= 1 && std::string(".!?:").find(words[at - 1]) != std::string::npos) ||
                               (at >= 2 && words.compare(at - 2, 2, "\u00bb") == 0);
            if (!ended)
                ctx.Problem(file + ": " + text.first + " breaks its line inside a sentence, after \"" +
                            words.substr(at >= 12 ? at - 12 : 0, at >= 12 ? 12 : at) + "\"");
        }
    }
    const std::string rival = find("UI_RIVAL_NAME"), rivalTip = find("TIP_RIVAL");
    if (!rival.empty() && !rivalTip.empty() && Folded(rivalTip).find(Folded(rival)) == std::u32string::npos)
        ctx.Problem(file + ": TIP_RIVAL does not name the rival as UI_RIVAL_NAME does (\"" + rival + "\")");
    const std::string shop = find("UI_SHOP_TITLE");
    std::u32string stem = Folded(shop);
    // A Russian noun changes its ending with its case ("лавка", "в лавке"): the name without its last letter.
    if (stem.size() > 3) stem.pop_back();
    for (const char* mention : kShopMentions) {
        const std::string text = find(mention);
        if (!stem.empty() && !text.empty() && Folded(text).find(stem) == std::u32string::npos)
            ctx.Problem(file + ": " + mention + " does not call the shop what UI_SHOP_TITLE does (\"" + shop + "\")");
    }
    for (const auto& thing : kNamedThings) {
        const std::string named = find(thing.nameId);
        std::u32string name = Folded(named.substr(0, named.find(':')));
        // The name's stem, as with the shop's: "gems" in "a blue gem", "гранит" in "нет гранита".
        if (name.size() > 3) name.pop_back();
        for (const char* mention : thing.mentions) {
            const std::string text = mention ? find(mention) : std::string();
            if (!name.empty() && !text.empty() && Folded(text).find(name) == std::u32string::npos)
                ctx.Problem(file + ": " + mention + " does not call it what " + thing.nameId + " does (\"" +
                            named.substr(0, named.find(':')) + "\")");
        }
    }
    // The level choice's two notes on a saved game, saved on the map and saved below it, are one form that
    // differs only in its last word, the place ("Saved: Continue takes it up" beside "Saved in the cave"
    // read as two kinds of save).
    const std::string onMap = NoteWords(find("UI_LEVEL_SAVED")), below = NoteWords(find("UI_LEVEL_SAVED_BELOW"));
    if (!onMap.empty() && !below.empty() &&
        (onMap.substr(0, onMap.rfind(' ')) != below.substr(0, below.rfind(' ')) || onMap == below))
        ctx.Problem(file + ": UI_LEVEL_SAVED (\"" + onMap + "\") and UI_LEVEL_SAVED_BELOW (\"" + below +
                    "\") are not one note that differs only in the place");
    for (const auto& word : kPriceWords) {
        const std::string price = find(word.priceWord), counter = find(word.counterTip);
        if (!price.empty() && !counter.empty() && !NamesCounter(Folded(price), Folded(counter)))
            ctx.Problem(file + ": the price word " + word.priceWord + " (\"" + price + "\") is not the name " +
                        word.counterTip + " gives its counter (\"" + counter + "\")");
    }
}

// The buildings a player builds or repairs (those the levels' settings of a game-mode folder declare) whose
// template clears the fog around it, each with its subtype: all that lifts the fog in play.
std::map<std::string, std::string> FogClearers(CheckContext& ctx)
{
    std::map<std::string, std::string> names;
    std::error_code error;
    const fs::path xml = ctx.Res("res/xml");
    if (!fs::is_directory(xml, error)) return names;
    for (const fs::directory_entry& folder : fs::directory_iterator(xml, error)) {
        if (!folder.is_directory(error)) continue;
        std::set<std::string> declared;
        for (const fs::directory_entry& file : fs::directory_iterator(folder.path(), error)) {
            pugi::xml_document doc;
            if (file.path().filename().string().rfind("level_settings", 0) != 0 || !doc.load_file(file.path().c_str()))
                continue;
            for (const pugi::xpath_node& node : doc.select_nodes("//buildings/item/@name"))
                declared.insert(node.attribute().value());
        }
        pugi::xml_document templates;
        if (!templates.load_file((folder.path() / "templates.xml").c_str())) continue;
        for (const pugi::xpath_node& node : templates.select_nodes("//template[.//a[@fog_r]]")) {
            const std::string name = node.node().attribute("name").value();
            if (declared.count(name) != 0) names[name] = node.node().attribute("subtype").value();
        }
    }
    return names;
}

// A refusal for the fog says what lifts it, naming each building that does as the game names it (a player
// told only to clear the land did not know how). The refusal of a level without a bridge names every one
// but the bridge, and not the bridge, which that level does not have.
void CheckFogRefusal(CheckContext& ctx, const std::string& file, const Texts& texts,
                     const std::map<std::string, std::string>& clearers)
{
    for (const char* refusalId : {"TIP_IN_FOG", "TIP_IN_FOG_NO_BRIDGE"}) {
        const auto refusal = texts.find(refusalId);
        if (refusal == texts.end()) continue;
        const bool noBridge = std::string(refusalId) == "TIP_IN_FOG_NO_BRIDGE";
        for (const auto& [name, subtype] : clearers) {
            std::string id = "ITEM_" + name;
            for (char& c : id) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            const auto text = texts.find(id);
            if (text == texts.end()) continue;
            std::u32string stem = Folded(text->second);
            // The name in any case's ending ("мост", "у моста").
            if (stem.size() > 3) stem.pop_back();
            const bool named = Folded(refusal->second).find(stem) != std::u32string::npos;
            if (noBridge && subtype == "bridge") {
                if (named)
                    ctx.Problem(file + ": " + refusalId + " names a " + name + " (" + id + ", \"" + text->second +
                                "\"), which a level without a bridge does not have");
            } else if (!named) {
                ctx.Problem(file + ": " + refusalId + " does not say that a " + name + " (" + id + ", \"" +
                            text->second + "\") lifts the fog");
            }
        }
    }
}

// Every templates file of the game-mode folders under res/xml.
void CheckCoinPictures(CheckContext& ctx)
{
    std::error_code error;
    const fs::path xml = ctx.Res("res/xml");
    if (!fs::is_directory(xml, error)) return;
    for (const fs::directory_entry& folder : fs::directory_iterator(xml, error)) {
        const fs::path file = folder.path() / "templates.xml";
        pugi::xml_document doc;
        if (!folder.is_directory(error) || !doc.load_file(file.c_str())) continue;
        for (const pugi::xpath_node& node : doc.select_nodes("//template/variant[@index='0']/images/i")) {
            const pugi::xml_node image = node.node();
            if (std::string(image.attribute("image").value()) != "IMG_FLY_COIN" ||
                std::string(image.attribute("visible").value()) == "0")
                continue;
            const pugi::xml_node templ = image.parent().parent().parent();
            ctx.Problem(folder.path().filename().string() + "/templates.xml: " + templ.attribute("name").value() +
                        " shows the coin before any gold is taken (image " + image.attribute("name").value() + ")");
        }
    }
}

}  // namespace

void CheckTexts(CheckContext& ctx)
{
    const std::map<std::string, std::string> clearers = FogClearers(ctx);
    for (const char* language : {"en", "ru"}) {
        const std::string file = std::string("strings_") + language + ".xml";
        Texts texts;
        if (ReadTexts(ctx.Res("res/xml/" + file), &texts)) {
            CheckLanguage(ctx, file, texts, language == std::string("ru"));
            CheckFogRefusal(ctx, file, texts, clearers);
        }
    }
    if (!ctx.assetsPath.empty()) {
        pugi::xml_document assets;
        if (assets.load_file(ctx.assetsPath.c_str()))
            for (const pugi::xpath_node& node : assets.select_nodes("//image[@subtitle]"))
                ctx.Problem(std::string("assets.xml: ") + node.node().attribute("path").value() +
                            " carries the words \"" + node.node().attribute("subtitle").value() +
                            "\", which no language file holds");
    }
    CheckCoinPictures(ctx);
}

}  // namespace datacheck
