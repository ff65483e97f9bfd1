#pragma once
// A small option parser over the command-line words: one letter per option
// word (its second character), values as the following word.
#include <cstdint>
#include <string>
#include <vector>

namespace qel {

class GetOptClass {
  public:
    // words[0] is the program's own name.
    GetOptClass(std::vector<std::string> words, std::string plainLetters, std::string valueLetters);

    int32_t WordIndex = 1;
    std::string PlainLetters;
    std::string ValueLetters;
    std::string OptionValue;

    bool NoMoreWords() const;
    bool OptionsEnded() const;
    char NextOption(); // 0 for an unknown letter (the word is skipped) or after the options
    std::string NextWord();
    // The word at WordIndex without moving ("" past the end).
    const std::string& PeekWord() const;

  private:
    std::vector<std::string> Words;
};

} // namespace qel
