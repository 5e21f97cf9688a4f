// The user's style sheet "User.css" (and the preview style sheet of the
// options): an ordered list of rules, each a selector with a few known
// properties, any others, and the comment before it. Reads a subset of CSS
// tolerantly, merges rules of one selector, and writes one fixed layout
// (CP932, CR LF). Reads and writes of the file are serialised between the
// program's instances by the named mutex "mutex_Kelva_PreviewStyleSheetFile".
// Not thread-safe.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace kelva::foundation {

class CStyleRule {
  public:
    CStyleRule() = default;
    CStyleRule(const CStyleRule&) = default;
    CStyleRule& operator=(const CStyleRule&) = default;
    virtual ~CStyleRule() = default;

    std::string m_selector;
    std::string m_color;
    std::string m_backgroundColor;
    std::string m_fontSize;
    std::string m_fontWeight;
    std::vector<std::string> m_fontFamilies;  // without quotes
    std::string m_lineHeight;
    std::vector<std::string> m_otherNames;
    std::vector<std::string> m_otherValues;
    std::string m_comment;
};

class CUserStyleSheet {
  public:
    CUserStyleSheet() = default;
    virtual ~CUserStyleSheet() = default;
    CUserStyleSheet(CUserStyleSheet&&) = default;
    CUserStyleSheet& operator=(CUserStyleSheet&&) = default;

    // Reads the file and merges its rules in; without append the list is
    // emptied first. False, silently, when the file does not exist; false
    // with warning COMN_20000001 and the standard message box when it
    // cannot be read.
    bool ReadFile(const std::string& path, bool append);
    // Merges in the rules of a style sheet's text, as ReadFile does with
    // the file's.
    void ParseText(std::string_view text);
    // Writes every rule as one replacement of the file. False with warning
    // COMN_20000001 and the standard message box when it cannot be written
    // (the file then keeps its old content).
    bool WriteFile(const std::string& path) const;

    // Merges the declarations into the rule of that selector (filling only
    // what it lacks) or appends a new rule. Returns the rule that got them.
    CStyleRule* ParseRule(const std::string& selector, const std::string& declarations,
                          const std::string& comment);
    // A copy of the rule appended, or null when its selector has a rule.
    CStyleRule* AddRule(const CStyleRule& rule);
    // The first rule of the selector (letter case ignored), or null.
    CStyleRule* FindRule(const std::string& selector) const;
    void RemoveAll();

    size_t GetRuleCount() const { return m_rules.size(); }
    CStyleRule* GetRule(size_t index) const { return m_rules[index].get(); }

    // The file's whole text as WriteFile writes it.
    std::string ComposeText() const;

  private:
    std::vector<std::unique_ptr<CStyleRule>> m_rules;
};

}  // namespace kelva::foundation
