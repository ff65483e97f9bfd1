/*
 * Moves one cursor, WordIndex, over the command-line words: NextOption consumes option words until
 * OptionsEnded, then NextWord takes the rest.
 */
#include "app/GetOpt.h"

namespace qel {

GetOptClass::GetOptClass(std::vector<std::string> words, std::string plainLetters,
                         std::string valueLetters)
    : PlainLetters(std::move(plainLetters)), ValueLetters(std::move(valueLetters)),
      Words(std::move(words)) {}

bool GetOptClass::NoMoreWords() const {
    return size_t(WordIndex) >= Words.size();
}

const std::string& GetOptClass::PeekWord() const {
    // Static, because a reference to it is returned past the end.
    static const std::string none;
    return NoMoreWords() ? none : Words[size_t(WordIndex)];
}

bool GetOptClass::OptionsEnded() const {
    return NoMoreWords() || PeekWord()[0] != '-';
}

char GetOptClass::NextOption() {
    if (OptionsEnded()) return 0;
    const std::string& word = PeekWord();
    // "-" alone has no letter: an unknown option, skipped.
    const char letter = word.size() > 1 ? word[1] : 0;
    char result = 0;
    if (letter && PlainLetters.find(letter) != std::string::npos) {
        result = letter;
        OptionValue.clear();
    }
    // With "-f x" and f a value letter, WordIndex goes from "-f" to "x" here and past it below. A
    // missing value gives "". A letter in both sets takes a value.
    if (letter && ValueLetters.find(letter) != std::string::npos) {
        result = letter;
        ++WordIndex;
        OptionValue = PeekWord();
    }
    ++WordIndex;
    return result;
}

std::string GetOptClass::NextWord() {
    std::string word = PeekWord();
    ++WordIndex;
    return word;
}

} // namespace qel
