#include "levelscripts/quiz_game.h"

#include "levelcontrol/game_manager.h"
#include "levelscripts/component_on.h"
#include "platform/core/registration.h"
#include "platform/ui/widgets.h"

namespace truant {

void QuizGame::start() {
    current = 0;
    over = false;
    show(current);
}

// Answer texts beyond the question's answers are left empty. A quiz without questions
// stops here with the error line.
void QuizGame::show(int question) {
    const QuizQuestion& q = at(questions, question, "questions");
    questionText->text = q.question;
    for (size_t i = 0; i < answerTexts.size(); ++i)
        element(answerTexts, i, "answerTexts").text = i < q.answers.size() ? q.answers[i] : std::string();
}

// An index that names no answer of the question is a scene fault: it changes nothing.
void QuizGame::Answer(int index) {
    if (over) return;
    const QuizQuestion& q = at(questions, current, "questions");
    at(q.answers, index, "answers");
    if (index != q.correctAnswer) {
        lives -= 1;
        if (lives <= 0) {
            over = true;
            gameManager->onFail();
            return;
        }
    }
    current += 1;
    if (current == static_cast<int>(questions.size())) {
        over = true;
        gameManager->onSuccess();
        return;
    }
    show(current);
}

REGISTER_RECORD(QuizQuestion) { FIELDS(question, answers, correctAnswer); }

REGISTER_COMPONENT(QuizGame) {
    FIELDS(gameManager, questions, lives, questionText, answerTexts);
    WORKING_FIELDS(current, over);
    OPS(Answer);
}

}  // namespace truant
