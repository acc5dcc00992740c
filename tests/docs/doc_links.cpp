// Checks that every relative link and anchor in the documents leads
// somewhere: README.md and every .md below docs/, each link resolved from
// its own file's folder, each #anchor against the headings of the file it
// names, made into anchors as the repository's web view makes them.
//   doc_links <repository folder>
// Prints one line per broken link and exits 1 when there is any.
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::string ReadFile(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

bool OpensOrClosesFence(const std::string& line) {
  const size_t first = line.find_first_not_of(' ');
  return first != std::string::npos && (line.compare(first, 3, "```") == 0 || line.compare(first, 3, "~~~") == 0);
}

// The lines outside fenced code blocks; fenced lines are left empty, so a
// line number still names the file's line.
std::vector<std::string> ProseLines(const std::string& text) {
  std::vector<std::string> lines = Lines(text);
  bool inFence = false;
  for (std::string& line : lines) {
    const bool fence = OpensOrClosesFence(line);
    if (fence || inFence) line.clear();
    if (fence) inFence = !inFence;
  }
  return lines;
}

// Blanks out code spans (a run of backticks up to the next run of the same
// length, across lines), keeping every other byte where it was.
std::string WithoutCodeSpans(std::string text) {
  size_t at = 0;
  while ((at = text.find('`', at)) != std::string::npos) {
    const size_t runEnd = text.find_first_not_of('`', at);
    const std::string run = text.substr(at, (runEnd == std::string::npos ? text.size() : runEnd) - at);
    size_t close = runEnd;
    while (close != std::string::npos) {
      close = text.find(run, close);
      if (close == std::string::npos) break;
      const size_t after = close + run.size();
      if (after >= text.size() || text[after] != '`') break;
      close = text.find_first_not_of('`', after);
    }
    if (close == std::string::npos) return text;  // an unclosed run is text
    for (size_t i = at; i < close + run.size(); ++i) {
      if (text[i] != '\n') text[i] = ' ';
    }
    at = close + run.size();
  }
  return text;
}

std::string Join(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + '\n';
  return text;
}

// Punctuation and symbols beyond ASCII that the web view drops from an
// anchor (dashes, quotes, ellipses, arrows, operators, box drawing); letters
// and digits of every script stay.
bool DroppedFromAnchor(uint32_t codePoint) {
  if (codePoint >= 0xA1 && codePoint <= 0xBF) {
    return codePoint != 0xAA && codePoint != 0xB2 && codePoint != 0xB3 && codePoint != 0xB5 && codePoint != 0xB9 &&
           codePoint != 0xBA && (codePoint < 0xBC || codePoint > 0xBE);
  }
  return codePoint == 0xD7 || codePoint == 0xF7 || (codePoint >= 0x2000 && codePoint <= 0x206F) ||
         (codePoint >= 0x2190 && codePoint <= 0x23FF) || (codePoint >= 0x2500 && codePoint <= 0x27BF) ||
         (codePoint >= 0x3000 && codePoint <= 0x303F);
}

// A heading's anchor as the web view makes it: the text as shown, lower
// case, punctuation other than '-' and '_' dropped, blanks made '-'.
std::string Anchor(std::string heading) {
  heading = std::regex_replace(heading, std::regex(R"(\[([^\]]*)\]\([^)]*\))"), "$1");
  std::string anchor;
  for (size_t i = 0; i < heading.size();) {
    const unsigned char byte = static_cast<unsigned char>(heading[i]);
    if (byte >= 0x80) {
      // One UTF-8 sequence: its length from the lead byte.
      const size_t length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : 2;
      uint32_t codePoint = byte & (0x3F >> (length - 1));
      for (size_t k = 1; k < length && i + k < heading.size(); ++k) {
        codePoint = (codePoint << 6) | (static_cast<unsigned char>(heading[i + k]) & 0x3F);
      }
      if (!DroppedFromAnchor(codePoint)) anchor += heading.substr(i, length);
      i += length;
      continue;
    }
    if (std::isalnum(byte) || byte == '-' || byte == '_') {
      anchor += static_cast<char>(std::tolower(byte));
    } else if (byte == ' ') {
      anchor += '-';
    }
    ++i;
  }
  return anchor;
}

std::set<std::string> Anchors(const fs::path& file) {
  std::set<std::string> anchors;
  std::map<std::string, int> seen;
  static const std::regex heading(R"(^#{1,6}[ \t]+(.*?)[ \t#]*$)");
  for (const std::string& line : ProseLines(ReadFile(file))) {
    std::smatch match;
    if (!std::regex_match(line, match, heading)) continue;
    const std::string anchor = Anchor(match[1].str());
    const int count = seen[anchor]++;
    anchors.insert(count == 0 ? anchor : anchor + "-" + std::to_string(count));
  }
  return anchors;
}

bool HasScheme(const std::string& target) {
  return std::regex_search(target, std::regex(R"(^[A-Za-z][A-Za-z0-9+.-]*:)"));
}

bool Inside(const fs::path& path, const fs::path& root) {
  const fs::path relative = path.lexically_relative(root);
  return !relative.empty() && *relative.begin() != "..";
}

struct Link {
  int line;
  std::string target;
};

std::vector<Link> Links(const std::string& text) {
  const std::string prose = WithoutCodeSpans(Join(ProseLines(text)));
  std::vector<Link> links;
  // Inline links and pictures, [text](target "title"), and reference
  // definitions, [name]: target.
  static const std::regex inlineLink(R"(\]\(\s*<?([^)\s>]*)>?(?:\s+"[^"]*")?\s*\))");
  static const std::regex definition(R"((?:^|\n)[ ]{0,3}\[[^\]\n]+\]:[ \t]*<?([^\s>]+))");
  for (const std::regex* pattern : {&inlineLink, &definition}) {
    for (auto it = std::sregex_iterator(prose.begin(), prose.end(), *pattern); it != std::sregex_iterator(); ++it) {
      const size_t at = static_cast<size_t>(it->position(1));
      const int line = 1 + static_cast<int>(std::count(prose.begin(), prose.begin() + static_cast<long>(at), '\n'));
      links.push_back({line, (*it)[1].str()});
    }
  }
  return links;
}

// Why the link leads nowhere, or "" when it leads somewhere.
std::string Broken(const fs::path& file, const std::string& target, const fs::path& root) {
  if (target.empty()) return "an empty link";
  if (HasScheme(target)) return "";  // a web address: not ours to check
  if (target[0] == '/') return "an absolute link; write it relative to " + file.filename().string();
  const size_t hash = target.find('#');
  const std::string pathPart = target.substr(0, hash);
  const std::string anchor = hash == std::string::npos ? "" : target.substr(hash + 1);
  const fs::path resolved =
      pathPart.empty() ? file : (file.parent_path() / pathPart).lexically_normal();
  if (!Inside(resolved, root)) return "leads outside the repository";
  if (!fs::exists(resolved)) return "no such file or folder";
  if (anchor.empty()) return "";
  if (resolved.extension() != ".md") return "an anchor into a file that is not Markdown";
  if (Anchors(resolved).count(anchor) == 0) return "no heading of " + resolved.lexically_relative(root).string() +
                                                   " makes the anchor #" + anchor;
  return "";
}

std::vector<fs::path> Documents(const fs::path& root) {
  std::vector<fs::path> documents{root / "README.md"};
  if (fs::is_directory(root / "docs")) {
    for (const auto& entry : fs::recursive_directory_iterator(root / "docs")) {
      if (entry.is_regular_file() && entry.path().extension() == ".md") documents.push_back(entry.path());
    }
  }
  std::sort(documents.begin() + 1, documents.end());
  return documents;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: doc_links <repository folder>\n");
    return 2;
  }
  const fs::path root = fs::absolute(argv[1]).lexically_normal();
  int broken = 0;
  size_t checked = 0;
  for (const fs::path& file : Documents(root)) {
    if (!fs::is_regular_file(file)) {
      std::printf("%s: missing\n", file.string().c_str());
      ++broken;
      continue;
    }
    for (const Link& link : Links(ReadFile(file))) {
      ++checked;
      const std::string why = Broken(file, link.target, root);
      if (why.empty()) continue;
      std::printf("%s:%d: %s: %s\n", file.lexically_relative(root).string().c_str(), link.line, link.target.c_str(),
                  why.c_str());
      ++broken;
    }
  }
  std::printf("%zu links checked, %d lead nowhere\n", checked, broken);
  return broken == 0 ? 0 : 1;
}
