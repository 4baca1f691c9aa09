// Generated from the card layer's message kinds, user replies and option
// words. Do not edit.

#pragma once

namespace Ovurmc {

// What a step of the card layer tells its user.
enum LibMessage {
    LMSG_NONE = 0,
    LMSG_TRC_STARTGAME_DONE = 1,
    LMSG_TRC_CARDEXISTS_DONE = 2,
    LMSG_TRC_GETCARDINFO_DONE = 3,
    LMSG_TRC_LOADFILE_DONE = 4,
    LMSG_TRC_SAVECHECK_DONE = 5,
    LMSG_TRC_SAVEFILE_DONE = 6,
    LMSG_TRC_DELETEFILE_DONE = 7,
    LMSG_TRC_LISTFILES_DONE = 8,
    LMSG_TRC_LIST_DONE = 9,
    LMSG_CARD_EXISTS_DONE = 10,
    LMSG_CARD_INFO_DONE = 11,
    LMSG_CREATE_DIRECTORY_DONE = 12,
    LMSG_DELETE_DIRECTORY_DONE = 13,
    LMSG_FIND_FILE_DONE = 14,
    LMSG_OPEN_FILE_DONE = 15,
    LMSG_CLOSE_FILE_DONE = 16,
    LMSG_DELETE_FILE_DONE = 17,
    LMSG_SET_ATTRIBUTE_DONE = 18,
    LMSG_SEEK_DONE = 19,
    LMSG_READ_DONE = 20,
    LMSG_WRITE_DONE = 21,
    LMSG_FLUSH_DONE = 22,
    LMSG_MOUNT_DONE = 23,
    LMSG_UNMOUNT_DONE = 24,
    LMSG_IS_IT_YOUR_DIRECTORY = 25,
    LMSG_IS_IT_YOUR_FILE = 26,
    LMSG_TRC = 27,
    LMSG_FILE_INFO = 28,
    LMSG_READ_READY = 29,
    LMSG_WRITE_READY = 30,
    LMSG_CHECK_DATA_INTEGRITY = 31,
    LMSG_FORMAT_DONE = 32,
    LMSG_CHECK_ALL_SAVE_TYPES_EXISTS = 33,
    LMSG_TASK_UNKNOWN = 34,
};

// The user's reply to the card layer.
enum UserMessage {
    UMSG_NONE = 0,
    UMSG_WRITE_COMPLETE = 1,
    UMSG_READ_COMPLETE = 2,
    UMSG_YES = 3,
    UMSG_NO = 4,
    UMSG_OK = 5,
    UMSG_DATA_OK = 6,
    UMSG_DATA_CORRUPT = 7,
    UMSG_EXPIRE_DELAY = 8,
    UMSG_SHOW_CARD_CHECKING_MSG = 9,
    UMSG_OPTION1 = 10,
    UMSG_OPTION2 = 11,
    UMSG_OPTION3 = 12,
    UMSG_OPTION4 = 13,
    UMSG_TOTAL = 14,
};

// A question's options, one text id a byte, the first in the lowest byte.
enum OptionWord : unsigned {
    OPTIONS_NONE = 0x0,
    OPTIONS_5 = 0x5,
    OPTIONS_4_3 = 0x304,
    OPTIONS_3_4 = 0x403,
};

} // namespace Ovurmc
