#include "questionnaire/content.h"

namespace tul {

// One pair per item, in the order of presentation. The side of the high pole (more meaning,
// purpose and control) follows the keys: right for items outside ReversedItems, left for the
// reversed ones; a pair written the other way round would invert its scores.
constexpr ItemTable Items{std::array<TItemPair, ItemCount>{{
    // 1. Usual state: boredom or energy. High: right.
    {u8"Чаще всего я чувствую скуку и вялость.", u8"Чаще всего я чувствую бодрость и прилив сил."},
    // 2. Life exciting or routine. High: left (reversed).
    {u8"Я живу увлечённо, жизнь меня захватывает и волнует.",
     u8"Я живу по привычке, жизнь идёт своим заведённым порядком."},
    // 3. Definite aims and intentions. High: right.
    {u8"Я плохо представляю, к чему стремлюсь и что собираюсь делать в жизни.",
     u8"Я ясно представляю, к чему стремлюсь и что собираюсь делать в жизни."},
    // 4. Life senseless or meaningful and purposeful. High: right.
    {u8"Я не вижу в своей жизни ни смысла, ни цели.", u8"Я вижу в своей жизни и смысл, и цель."},
    // 5. Each day new or every day alike. High: left (reversed).
    {u8"Мои дни не похожи друг на друга, в каждом есть что-то новое.",
     u8"Мои дни похожи друг на друга как две капли воды."},
    // 6. Retirement: long-wished pursuits or freedom from cares. High: left (reversed).
    {u8"Выйдя на пенсию, я займусь делами, о которых давно мечтаю.",
     u8"Выйдя на пенсию, я буду жить, ни о чём не заботясь."},
    // 7. Life turned out as dreamed or not. High: left (reversed).
    {u8"То, как сложилась моя жизнь, отвечает моим мечтам.",
     u8"То, как сложилась моя жизнь, далеко не отвечает моим мечтам."},
    // 8. Success in carrying out life plans. High: right.
    {u8"Из задуманного в жизни мне мало что удаётся осуществить.",
     u8"Из задуманного в жизни мне многое удаётся осуществить."},
    // 9. Life empty or full of interesting things. High: right.
    {u8"В моей жизни царит пустота, в ней нет ничего интересного.",
     u8"В моей жизни много интересного, она насыщена делами и событиями."},
    // 10. Summing up one's life today: meaningful or meaningless. High: left (reversed).
    {u8"Оглядываясь сегодня на прожитое, я вижу, что оно наполнено смыслом.",
     u8"Оглядываясь сегодня на прожитое, я вижу, что оно лишено смысла."},
    // 11. Given the choice: a different life or the same again. High: right.
    {u8"Начни я жизнь заново, мне хотелось бы, чтобы она была совсем другой.",
     u8"Начни я жизнь заново, мне хотелось бы, чтобы она была такой же, как сейчас."},
    // 12. The surrounding world confusing and disturbing or not. High: right.
    {u8"Окружающий мир сбивает меня с толку и тревожит.", u8"Окружающий мир мне вполне понятен и не вызывает тревоги."},
    // 13. Keeping one's commitments. High: left (reversed).
    {u8"Взятые на себя обязательства я всегда выполняю.",
     u8"Взятые на себя обязательства я часто оставляю невыполненными."},
    // 14. Free choice of one's path or choice ruled by nature and circumstances. High: left (reversed).
    {u8"Свой жизненный путь человек волен выбирать сам.",
     u8"Свой жизненный путь человек выбирает не сам: всё решают природные задатки и обстоятельства."},
    // 15. Calling oneself purposeful. High: left (reversed).
    {u8"Целеустремлённость — черта, которая мне присуща.", u8"Целеустремлённость — черта, которой мне недостаёт."},
    // 16. Having found one's calling and clear aims. High: right.
    {u8"Своё призвание и ясные цели в жизни мне пока найти не удалось.",
     u8"Своё призвание и ясные цели в жизни мне уже удалось найти."},
    // 17. Views on life settled or not yet. High: right.
    {u8"Взгляды на жизнь у меня пока не устоялись.", u8"Взгляды на жизнь у меня уже устоялись."},
    // 18. Having found a calling and interesting aims. High: left (reversed).
    {u8"Мне кажется, что в жизни у меня уже есть и призвание, и интересные цели.",
     u8"Мне кажется, что в жизни у меня пока нет ни призвания, ни интересных целей."},
    // 19. One's life in one's own hands or ruled by outside events. High: left (reversed).
    {u8"Ход моей жизни определяю прежде всего я.", u8"Ход моей жизни определяют прежде всего внешние события."},
    // 20. Everyday affairs: satisfaction or troubles. High: left (reversed).
    {u8"Повседневные дела доставляют мне радость и чувство удовлетворения.",
     u8"Повседневные дела доставляют мне одни хлопоты и огорчения."},
}}};

}  // namespace tul
