// text_tables: the build step that turns the text files under tessarine_translation/texts into
// the compiled-in tables of src/text_data.hpp. Runs once per change of a text file, on the build
// machine.
//
//   text_tables TEXTS_DIR OUTPUT_CPP
//
// TEXTS_DIR holds one folder per language tag ("en", "de", "pt-BR" ...):
//   <tag>/interface.tsv      interface texts. For "en" one English source text a line, in table
//                            order; for any other tag the English source text, a tab and its
//                            translation. "\n" stands for a line feed, "\t" for a tab, "\\" for
//                            a backslash; blank lines and lines that start with "#" are skipped.
//   <tag>/<kind>/<id>.md     one document, <kind> being function_docs, colony, primer or company
//                            and <id> its id text. The file's last line feed is not part of the
//                            text, so that files end the way editors save them.
// and the file english_copies.tsv: lines of a tag, a tab and a kind, for the tags that show the
// English documents of that kind from the English storage instead of files of their own.
//
// Every failure is printed as "file:line: message" and ends the program with status 1, which
// fails the build.
#include <fmt/format.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tessarine_translation/document_ids.hpp"

namespace fs = std::filesystem;
namespace translation = tessarine::translation;

namespace {

constexpr std::string_view k_english = "en";
constexpr std::string_view k_interface_file = "interface.tsv";
constexpr std::string_view k_copies_file = "english_copies.tsv";
constexpr std::string_view k_document_extension = ".md";

// Ends the build step with a message that names the place of the fault.
[[noreturn]] void fail(const fs::path& file, std::size_t line, std::string_view message) {
  if (line > 0) {
    fmt::print(stderr, "{}:{}: {}\n", file.string(), line, message);
  } else {
    fmt::print(stderr, "{}: {}\n", file.string(), message);
  }
  std::exit(1);
}

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    fail(path, 0, "cannot be read");
  }
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Whether `text` is well-formed UTF-8 (no overlong forms, surrogates or values past U+10FFFF).
bool is_utf8(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<unsigned char>(text[i]);
    std::size_t length = 0;
    char32_t value = 0;
    if (lead < 0x80) {
      ++i;
      continue;
    }
    if ((lead & 0xE0) == 0xC0) {
      length = 2;
      value = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
      length = 3;
      value = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
      length = 4;
      value = lead & 0x07;
    } else {
      return false;
    }
    if (i + length > text.size()) {
      return false;
    }
    for (std::size_t k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0) != 0x80) {
        return false;
      }
      value = (value << 6) | (next & 0x3F);
    }
    constexpr char32_t k_smallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (value < k_smallest[length] || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
      return false;
    }
    i += length;
  }
  return true;
}

// One field of an interface-text line with its escapes resolved.
std::string unescape(std::string_view field, const fs::path& file, std::size_t line) {
  std::string out;
  out.reserve(field.size());
  for (std::size_t i = 0; i < field.size(); ++i) {
    if (field[i] != '\\') {
      out.push_back(field[i]);
      continue;
    }
    if (i + 1 == field.size()) {
      fail(file, line, "a backslash ends the field; write \\\\ for a backslash");
    }
    switch (field[++i]) {
      case 'n':
        out.push_back('\n');
        break;
      case 't':
        out.push_back('\t');
        break;
      case '\\':
        out.push_back('\\');
        break;
      default:
        fail(file, line, fmt::format("unknown escape \\{}; use \\n, \\t or \\\\", field[i]));
    }
  }
  return out;
}

// The lines of a text file that carry data: (line number, line), comments and blank lines left
// out, a carriage return before a line feed refused.
std::vector<std::pair<std::size_t, std::string_view>> data_lines(const fs::path& file,
                                                                 std::string_view text) {
  std::vector<std::pair<std::size_t, std::string_view>> lines;
  std::size_t number = 0;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = std::min(text.find('\n', start), text.size());
    const std::string_view line = text.substr(start, end - start);
    ++number;
    start = end + 1;
    if (line.find('\r') != std::string_view::npos) {
      fail(file, number, "carriage return; save the file with line feeds only");
    }
    if (line.empty() || line.front() == '#' ||
        line.find_first_not_of(" \t") == std::string_view::npos) {
      continue;
    }
    lines.emplace_back(number, line);
  }
  return lines;
}

// The interface texts of one language: English key -> translation, in file order.
struct InterfaceFile {
  std::vector<std::string> keys;                    // English only
  std::map<std::string, std::string> translations;  // other languages
};

// Which kind of interface file is read: the English source texts, or a translation of them.
enum class InterfaceText : bool { translation, source };

InterfaceFile read_interface_file(const fs::path& file, InterfaceText kind,
                                  const std::set<std::string>& english_keys) {
  const std::string text = read_file(file);
  if (!is_utf8(text)) {
    fail(file, 0, "not UTF-8");
  }
  InterfaceFile result;
  std::set<std::string> seen;
  for (const auto& [number, line] : data_lines(file, text)) {
    const std::size_t tab = line.find('\t');
    if (kind == InterfaceText::source) {
      if (tab != std::string_view::npos) {
        fail(file, number, "the English file lists source texts only, without a tab");
      }
      std::string key = unescape(line, file, number);
      if (!seen.insert(key).second) {
        fail(file, number, "this source text is listed twice");
      }
      result.keys.push_back(std::move(key));
      continue;
    }
    if (tab == std::string_view::npos || line.find('\t', tab + 1) != std::string_view::npos) {
      fail(file, number, "expected the English text, one tab and the translation");
    }
    std::string key = unescape(line.substr(0, tab), file, number);
    std::string translation = unescape(line.substr(tab + 1), file, number);
    if (!english_keys.contains(key)) {
      fail(file, number,
           fmt::format("\"{}\" is not a source text of en/{}", line.substr(0, tab),
                       k_interface_file));
    }
    if (translation.empty()) {
      fail(file, number, "empty translation; leave the line out to show the English text");
    }
    if (!result.translations.emplace(std::move(key), std::move(translation)).second) {
      fail(file, number, "this source text is translated twice");
    }
  }
  return result;
}

// One kind of document: its folder name and what the id enumeration offers.
struct DocumentKind {
  std::string_view folder;
  std::string_view accessor;  // name of the generated accessor
  std::size_t count;
  std::string_view (*id_text)(std::size_t);
  bool (*is_id)(std::string_view);
};

template <class Id>
std::string_view id_text_of(std::size_t value) {
  return translation::id_text(static_cast<Id>(value));
}

template <class Id>
bool is_id(std::string_view text) {
  return translation::from_str<Id>(text).has_value();
}

// ORDER: the generated accessors of text_data.hpp.
const DocumentKind k_kinds[] = {
    {"function_docs", "function_doc_records", translation::k_function_doc_id_count,
     id_text_of<translation::FunctionDocId>, is_id<translation::FunctionDocId>},
    {"colony", "colony_records", translation::k_colony_id_count, id_text_of<translation::ColonyId>,
     is_id<translation::ColonyId>},
    {"primer", "primer_records", translation::k_primer_id_count, id_text_of<translation::PrimerId>,
     is_id<translation::PrimerId>},
    {"company", "company_records", translation::k_company_id_count,
     id_text_of<translation::CompanyId>, is_id<translation::CompanyId>},
};

const DocumentKind* find_kind(std::string_view folder) {
  for (const DocumentKind& kind : k_kinds) {
    if (kind.folder == folder) {
      return &kind;
    }
  }
  return nullptr;
}

// A language folder name: letters and hyphens, as in "pt-BR".
bool is_tag(std::string_view name) {
  return !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
  });
}

// Everything read from the texts folder.
struct Texts {
  std::vector<std::string> keys;
  std::map<std::string, std::map<std::string, std::string>> interface;  // tag -> key -> text
  // kind folder -> tag -> id text -> document
  std::map<std::string, std::map<std::string, std::map<std::string, std::string>>> documents;
  // kind folder -> tags that show the English documents
  std::map<std::string, std::set<std::string>> english_copies;
};

void read_documents(const fs::path& folder, const std::string& tag, const DocumentKind& kind,
                    Texts& texts) {
  auto& documents = texts.documents[std::string(kind.folder)][tag];
  for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
    const fs::path& path = entry.path();
    if (!entry.is_regular_file() || path.extension() != k_document_extension) {
      fail(path, 0, fmt::format("expected only <id>{} files here", k_document_extension));
    }
    const std::string id = path.stem().string();
    if (!kind.is_id(id)) {
      fail(path, 0, fmt::format("\"{}\" is no id of the {} documents", id, kind.folder));
    }
    std::string text = read_file(path);
    if (!is_utf8(text)) {
      fail(path, 0, "not UTF-8");
    }
    if (text.ends_with('\n')) {
      text.pop_back();
    }
    documents.emplace(id, std::move(text));
  }
}

void read_copies(const fs::path& file, Texts& texts) {
  if (!fs::exists(file)) {
    return;
  }
  const std::string text = read_file(file);
  for (const auto& [number, line] : data_lines(file, text)) {
    const std::size_t tab = line.find('\t');
    if (tab == std::string_view::npos) {
      fail(file, number, "expected a language tag, a tab and a document kind");
    }
    const std::string tag(line.substr(0, tab));
    const std::string folder(line.substr(tab + 1));
    if (!is_tag(tag) || tag == k_english) {
      fail(file, number, fmt::format("\"{}\" cannot show the English documents as a copy", tag));
    }
    if (find_kind(folder) == nullptr) {
      fail(file, number, fmt::format("\"{}\" is no document kind", folder));
    }
    if (!texts.english_copies[folder].insert(tag).second) {
      fail(file, number, "listed twice");
    }
  }
}

Texts read_texts(const fs::path& root) {
  Texts texts;
  const fs::path english_file = root / k_english / k_interface_file;
  if (!fs::exists(english_file)) {
    fail(english_file, 0, "missing: the English source texts are the keys of every language");
  }
  texts.keys = read_interface_file(english_file, InterfaceText::source, {}).keys;
  const std::set<std::string> key_set(texts.keys.begin(), texts.keys.end());

  std::vector<fs::path> folders;
  for (const fs::directory_entry& entry : fs::directory_iterator(root)) {
    if (entry.is_directory()) {
      folders.push_back(entry.path());
    }
  }
  std::sort(folders.begin(), folders.end());
  for (const fs::path& folder : folders) {
    const std::string tag = folder.filename().string();
    if (!is_tag(tag)) {
      fail(folder, 0, "a language folder is named by its tag, such as \"de\" or \"pt-BR\"");
    }
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
      const std::string name = entry.path().filename().string();
      if (entry.is_regular_file() && name == k_interface_file) {
        if (tag != k_english) {
          texts.interface[tag] =
              read_interface_file(entry.path(), InterfaceText::translation, key_set).translations;
        }
      } else if (const DocumentKind* kind = find_kind(name); kind && entry.is_directory()) {
        read_documents(entry.path(), tag, *kind, texts);
      } else {
        fail(entry.path(), 0,
             fmt::format("unexpected here: a language folder holds {} and the folders "
                         "function_docs, colony, primer and company",
                         k_interface_file));
      }
    }
  }
  read_copies(root / k_copies_file, texts);

  for (const DocumentKind& kind : k_kinds) {
    const std::string folder(kind.folder);
    const auto& english = texts.documents[folder][std::string(k_english)];
    for (std::size_t value = 0; value < kind.count; ++value) {
      if (!english.contains(std::string(kind.id_text(value)))) {
        fail(root / k_english / folder, 0,
             fmt::format("missing {}{}: English is every language's fallback", kind.id_text(value),
                         k_document_extension));
      }
    }
    for (const std::string& tag : texts.english_copies[folder]) {
      if (texts.documents[folder].contains(tag)) {
        fail(root / k_copies_file, 0,
             fmt::format("{} shows the English {} documents but has a folder of its own", tag,
                         folder));
      }
    }
  }
  return texts;
}

// A C++ string literal of `text`, one source line per line of the text.
std::string literal(std::string_view text) {
  std::string out = "\"";
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\n':
        out += "\\n";
        if (i + 1 < text.size()) {
          out += "\"\n    \"";
        }
        break;
      default:
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
          out += fmt::format("\\{:03o}", static_cast<unsigned char>(c));
        } else {
          out.push_back(c);
        }
    }
  }
  out += "\"sv";
  return out;
}

std::string generate(const Texts& texts) {
  std::string out =
      "// The compiled-in texts. Generated by tessarine_translation/tools/text_tables.cpp from\n"
      "// the files under tessarine_translation/texts; do not edit.\n"
      "#include \"text_data.hpp\"\n\n"
      "#include <array>\n\n"
      "namespace tessarine::translation::data {\n"
      "namespace {\n\n"
      "using namespace std::string_view_literals;\n\n";

  out += fmt::format("constexpr std::array<std::string_view, {}> k_interface_keys{{\n",
                     texts.keys.size());
  for (const std::string& key : texts.keys) {
    out += fmt::format("    {},\n", literal(key));
  }
  out += "};\n\n";

  std::vector<std::string> languages;
  for (const auto& [tag, translations] : texts.interface) {
    const std::string name = fmt::format("k_interface_{}", languages.size());
    languages.push_back(fmt::format("    InterfaceLanguage{{{}, {}}},\n", literal(tag), name));
    out += fmt::format("// {}\nconstexpr std::array<std::string_view, {}> {}{{\n", tag,
                       texts.keys.size(), name);
    for (const std::string& key : texts.keys) {
      const auto found = translations.find(key);
      out += found == translations.end() ? std::string("    std::string_view{},\n")
                                         : fmt::format("    {},\n", literal(found->second));
    }
    out += "};\n\n";
  }
  out += fmt::format("constexpr std::array<InterfaceLanguage, {}> k_interface_languages{{\n",
                     languages.size());
  for (const std::string& language : languages) {
    out += language;
  }
  out += "};\n\n";

  std::size_t document_count = 0;
  for (const DocumentKind& kind : k_kinds) {
    const std::string folder(kind.folder);
    const auto& by_tag = texts.documents.at(folder);
    // Each stored document once, named so that the English copies can point at it.
    std::map<std::pair<std::string, std::string>, std::string> names;
    for (const auto& [tag, documents] : by_tag) {
      for (std::size_t value = 0; value < kind.count; ++value) {
        const std::string id(kind.id_text(value));
        const auto found = documents.find(id);
        if (found == documents.end()) {
          continue;
        }
        const std::string name = fmt::format("k_document_{}", document_count++);
        names.emplace(std::pair(tag, id), name);
        out += fmt::format("// {}/{}/{}\nconstexpr std::string_view {} =\n    {};\n\n", tag, folder,
                           id, name, literal(found->second));
      }
    }
    std::vector<std::string> records;
    std::set<std::string> tags;
    for (const auto& [tag, documents] : by_tag) {
      tags.insert(tag);
    }
    if (const auto copies = texts.english_copies.find(folder);
        copies != texts.english_copies.end()) {
      tags.insert(copies->second.begin(), copies->second.end());
    }
    for (const std::string& tag : tags) {
      const bool copy = !by_tag.contains(tag);
      const std::string& source = copy ? std::string(k_english) : tag;
      for (std::size_t value = 0; value < kind.count; ++value) {
        const std::string id(kind.id_text(value));
        const auto name = names.find(std::pair(source, id));
        if (name != names.end()) {
          records.push_back(fmt::format("    DocumentRecord{{{}, {}, {}}},\n", literal(tag),
                                        literal(id), name->second));
        }
      }
    }
    out += fmt::format("constexpr std::array<DocumentRecord, {}> k_{}{{\n", records.size(),
                       kind.accessor);
    for (const std::string& record : records) {
      out += record;
    }
    out += "};\n\n";
  }

  out += "}  // namespace\n\n";
  out +=
      "std::span<const std::string_view> interface_keys() noexcept {\n"
      "  return k_interface_keys;\n}\n\n"
      "std::span<const InterfaceLanguage> interface_languages() noexcept {\n"
      "  return k_interface_languages;\n}\n";
  for (const DocumentKind& kind : k_kinds) {
    out += fmt::format("\nstd::span<const DocumentRecord> {}() noexcept {{\n  return k_{};\n}}\n",
                       kind.accessor, kind.accessor);
  }
  out += "\n}  // namespace tessarine::translation::data\n";
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    fmt::print(stderr, "usage: text_tables TEXTS_DIR OUTPUT_CPP\n");
    return 2;
  }
  const fs::path root = argv[1];
  const fs::path output = argv[2];
  const std::string text = generate(read_texts(root));
  const fs::path temporary = fs::path(output).concat(".tmp");
  {
    std::ofstream out(temporary, std::ios::binary);
    out << text;
    if (!out) {
      fail(temporary, 0, "cannot be written");
    }
  }
  fs::rename(temporary, output);
  return 0;
}
