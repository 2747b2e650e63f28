#pragma once

// Every assigned printable character of Windows-1251, in the order of its bytes: 0x20 to 0x7E,
// 0x80 to 0xFF without the unassigned 0x98. No-break space and soft hyphen are escaped.
// clang-format off
#define TUL_ALL_PRINTABLE_1251                                                                                                                                            \
    u8" !\"#$%&'()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_`abcdefghijklmnopqrstuvwxyz{|}~"                                                        \
    u8"ЂЃ‚ѓ„…†‡€‰Љ‹ЊЌЋЏђ‘’“”•–—™љ›њќћџ\u00A0ЎўЈ¤Ґ¦§Ё©Є«¬\u00AD®Ї°±Ііґµ¶·ё№є»јЅѕї" \
    u8"АБВГДЕЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯабвгдежзийклмнопрстуфхцчшщъыьэюя"
// clang-format on
