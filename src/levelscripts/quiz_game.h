#pragma once
// The quiz of the quiz level: one question at a time, its answers on the answer buttons'
// texts. Each answer moves on to the next question and a wrong one costs a life. Answering
// the last question wins the level; running out of lives loses it.
#include <string>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/record.h"

namespace truant {

class GameManager;
class Text;

struct QuizQuestion {
    static constexpr const char* kRecordName = "QuizQuestion";
    std::string question;
    std::vector<std::string> answers;
    int correctAnswer = 0;  // index into answers

    static void describe(FieldListBuilder<QuizQuestion>& b);
};

class QuizGame : public Component {
public:
    Ref<GameManager> gameManager;  // told of the victory or the game over
    std::vector<QuizQuestion> questions;
    int lives = 3;
    Ref<Text> questionText;
    std::vector<Ref<Text>> answerTexts;  // one an answer; the answer buttons pass its index
    // Working fields, read by playtests.
    int current = 0;    // the question shown
    bool over = false;  // won or lost: answers change nothing more

    void start() override;
    void Answer(int index);

private:
    void show(int question);
};

}  // namespace truant
