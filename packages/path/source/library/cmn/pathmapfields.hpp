/*
 * Describes the image format as compile-time data, with no code or state of its own. A descriptor
 * holds no value: it tells MapGetBits, MapGet and MapSet which bits of a record to touch, and the
 * caller supplies the record's first byte. The size constants give the strides used to check an
 * image and to step to the branches, actions and sub-banks behind a record. The name arrays pair
 * the same descriptors with strings, so one changed number moves a field for reading, writing and
 * lookup by name alike.
 */
#pragma once
// The music project image's records: their sizes, and each field's byte,
// first bit and width within the little-endian word at that byte, as the
// format's tables give them (made from those tables; not edited by hand).

#include <cstdint>

namespace Path {

// The tables below fill this by position, so the member order is part of their meaning. lo + width
// must not pass 32, as the accessors gather a field in one 32-bit word. They touch just the bytes
// the field spans: {0, 27, 5, true} reads bytes 0 to 3 and shifts right by 27.
struct MapField {
    uint8_t byte;  // the word's first byte within its record
    uint8_t lo;    // first bit within that word
    uint8_t width; // bits
    // Honoured by MapGet; MapGetBits ignores it and gives the raw bits. A 5-bit field holding 31
    // reads as -1 through the first and 31 through the second.
    bool sign;     // read as a two's-complement number of `width` bits
};

// Four characters are compared; the fifth is the terminator that lets the refusal message print
// the tag as a string.
constexpr char kMapTag[5] = "xDWR";
constexpr uint16_t kMapVersion = 0x305;

// The fields listed below end at byte 60, so the last 12 bytes of the header have no descriptor.
constexpr int kSize_ROUTEWEAVEHEADER = 72;
// The fixed part alone. Branches follow directly, so a node with 3 of them takes 16 + 3 * 4 = 28
// bytes.
constexpr int kSize_ROUTEWEAVENODE = 16;
constexpr int kSize_ROUTEWEAVEBRANCH = 4;
constexpr int kSize_PATHEVENT = 20;
constexpr int kSize_PATHACTION = 12;
constexpr int kSize_PATHNAMEDVAR = 20;
// This word is the node's own bytes 12 to 15, already counted in the 16 of the node; adding it
// again would misplace the branches.
constexpr int kSize_PATHNODEEXTRA = 4;
constexpr int kSize_PATHTRACKINFO = 20;
constexpr int kSize_PATHSUBBANKINFO = 16;
// Also the divisor that turns the bytes from the sample table to the image's end into a sample
// count.
constexpr int kSize_ROUTEWEAVESAMPLE = 8;
constexpr int kSize_PATHMUSHEADER = 40;

// ROUTEWEAVEHEADER
constexpr MapField kHeader_id{0, 0, 32, false};
constexpr MapField kHeader_majorRev{4, 0, 8, false};
constexpr MapField kHeader_minorRev{5, 0, 8, false};
constexpr MapField kHeader_release{6, 0, 8, false};
constexpr MapField kHeader_prerelease{7, 0, 8, false};
constexpr MapField kHeader_saveIncrement{8, 0, 16, false};
constexpr MapField kHeader_generateID{10, 0, 16, false};
// Eight bits wide, but PATHI_checkmapfile accepts just the values below PATH_MAXPROJECTS.
constexpr MapField kHeader_projectID{12, 0, 8, false};
constexpr MapField kHeader_numtracks{13, 0, 8, false};
constexpr MapField kHeader_numsections{14, 0, 8, false};
constexpr MapField kHeader_numevents{15, 0, 8, false};
constexpr MapField kHeader_numrouters{16, 0, 8, false};
constexpr MapField kHeader_numnamedvars{17, 0, 8, false};
constexpr MapField kHeader_numnodes{18, 0, 16, false};
// This offset is in bytes, while the 16-bit entries of the table it leads to count 4-byte units.
constexpr MapField kHeader_nodeoffsets{20, 0, 32, false};
// The lookups do not add this: table entries count from the image's start, not from the node data.
// The same holds for the event data and track infos below.
constexpr MapField kHeader_nodedata{24, 0, 32, false};
constexpr MapField kHeader_eventoffsets{28, 0, 32, false};
constexpr MapField kHeader_eventdata{32, 0, 32, false};
constexpr MapField kHeader_namedvars{36, 0, 32, false};
// Leads to a table of 32-bit bounds in which one router's end is the next router's start, so it
// needs one word more than its highest router number.
constexpr MapField kHeader_noderouters{40, 0, 32, false};
constexpr MapField kHeader_trackoffsets{44, 0, 32, false};
constexpr MapField kHeader_trackinfos{48, 0, 32, false};
constexpr MapField kHeader_sampleoffsets{52, 0, 32, false};
constexpr MapField kHeader_mapfilelen{56, 0, 32, false};
// ROUTEWEAVENODE
constexpr MapField kNode_index{0, 0, 16, true};
// Shares one word with the index, section and repeat: 16 + 5 + 6 + 5 = 32 bits, so widening one
// field means moving the others.
constexpr MapField kNode_trackID{0, 16, 5, false};
constexpr MapField kNode_sectionID{0, 21, 6, false};
// Five signed bits give -16 to 15, the same range as the repeat field of PATHTRACK.
constexpr MapField kNode_repeat{0, 27, 5, true};
constexpr MapField kNode_routerID{4, 0, 12, false};
// At most 31 branches, so a node with its branches stays within 16 + 31 * 4 = 140 bytes.
constexpr MapField kNode_numbranches{4, 12, 5, false};
constexpr MapField kNode_controller{4, 17, 3, false};
constexpr MapField kNode_beats{4, 20, 4, false};
constexpr MapField kNode_bars{4, 24, 8, false};
constexpr MapField kNode_partID{8, 0, 16, false};
constexpr MapField kNode_synchevery{8, 16, 4, false};
constexpr MapField kNode_synchoffset{8, 20, 4, false};
constexpr MapField kNode_notes{8, 24, 4, false};
constexpr MapField kNode_synch{8, 28, 2, false};
constexpr MapField kNode_channelbranching{8, 30, 1, false};
// The raw word; the kExtra_ descriptors are overlapping readings of the same 32 bits.
constexpr MapField kNode_extra{12, 0, 32, false};
// ROUTEWEAVEBRANCH
constexpr MapField kBranch_controlmin{0, 0, 8, true};
constexpr MapField kBranch_controlmax{1, 0, 8, true};
constexpr MapField kBranch_dstnode{2, 0, 16, false};
// PATHEVENT
constexpr MapField kEvent_queued{0, 0, 32, false};
constexpr MapField kEvent_expiry{4, 0, 32, false};
constexpr MapField kEvent_lastact{8, 0, 32, false};
// Spans bytes 12 to 14, so storing an ID leaves the action count in byte 15 untouched.
constexpr MapField kEvent_eventID{12, 0, 24, false};
constexpr MapField kEvent_numactions{15, 0, 8, false};
constexpr MapField kEvent_currentaction{16, 0, 8, false};
constexpr MapField kEvent_voices{17, 0, 4, false};
// Upper half of the byte that holds the voices, from -8 to 7. A byte of 0xF3 means 3 voices and
// priority -1.
constexpr MapField kEvent_priority{17, 4, 4, true};
constexpr MapField kEvent_bumplower{18, 0, 1, false};
constexpr MapField kEvent_beingFiltered{18, 1, 1, false};
constexpr MapField kEvent_project{18, 2, 3, false};
// PATHACTION
constexpr MapField kAction_track_bits0_23{0, 0, 24, false};
// The track word is cut in four, with the first two cuts matching PATH_TRACKBITS and
// PATH_PROJECTBITS; the other two together cover PATH_INSTANCEBITS. The word 0x12000003 splits
// into 3, 2, 1 and 0.
constexpr MapField kAction_track_bits24_27{0, 24, 4, false};
constexpr MapField kAction_track_bit28{0, 28, 1, false};
constexpr MapField kAction_track_bits29_31{0, 29, 3, false};
constexpr MapField kAction_sectionID{4, 0, 8, false};
constexpr MapField kAction_type{4, 8, 7, false};
// Top bit of the byte whose lower seven bits are the type: 0x83 is type 3 with done set. Comparing
// the whole byte with a type would fail once this is set.
constexpr MapField kAction_done{4, 15, 1, false};
constexpr MapField kAction_leftvaluetype{4, 16, 2, false};
constexpr MapField kAction_rightvaluetype{4, 18, 2, false};
constexpr MapField kAction_assess{4, 20, 3, false};
constexpr MapField kAction_comparison{4, 23, 3, false};
constexpr MapField kAction_indent{4, 26, 3, false};
// The whole operand word. The kAct_ forms below overlay it, so writing through one form changes
// what the others read.
constexpr MapField kAction_act{8, 0, 32, false};
// PATHACT operand forms (the word at byte 8 of an action)
constexpr MapField kAct_only_value{8, 0, 16, true};
constexpr MapField kAct_only_compareValue{8, 16, 16, true};
constexpr MapField kAct_waittime_millisecs{8, 0, 16, true};
constexpr MapField kAct_waittime_lowest{8, 16, 16, true};
// Unsigned, unlike kAct_waittime_millisecs over the same bits: 0xFC18 is 64536 here and -1000
// there.
constexpr MapField kAct_waitbeat_millisecs{8, 0, 16, false};
constexpr MapField kAct_waitbeat_every{8, 16, 4, false};
constexpr MapField kAct_waitbeat_note{8, 20, 4, false};
constexpr MapField kAct_waitbeat_offset{8, 24, 4, false};
constexpr MapField kAct_branch_node{8, 0, 16, true};
constexpr MapField kAct_branch_ofsection{8, 16, 8, true};
constexpr MapField kAct_branch_immediate{8, 24, 1, false};
constexpr MapField kAct_fade_tovol{8, 0, 8, false};
// Seven signed bits, -64 to 63, leaving bit 15 for the flip flag.
constexpr MapField kAct_fade_id{8, 8, 7, true};
constexpr MapField kAct_fade_flip{8, 15, 1, false};
constexpr MapField kAct_fade_ms{8, 16, 16, false};
constexpr MapField kAct_pitchfade_tovol{8, 0, 14, false};
// The 14-bit target leaves three signed bits here, -4 to 3, and the time gets 14 bits, so it stops
// at 16383 where a plain fade reaches 65535.
constexpr MapField kAct_pitchfade_id{8, 14, 3, true};
constexpr MapField kAct_pitchfade_flip{8, 17, 1, false};
constexpr MapField kAct_pitchfade_ms{8, 18, 14, false};
constexpr MapField kAct_setval_towhat{8, 0, 16, true};
constexpr MapField kAct_setval_setwhat{8, 16, 8, false};
constexpr MapField kAct_event_eventid{8, 0, 24, false};
constexpr MapField kAct_callback_value{8, 0, 16, true};
constexpr MapField kAct_callback_id{8, 16, 16, false};
constexpr MapField kAct_calc_value{8, 0, 8, false};
constexpr MapField kAct_calc_op{8, 8, 8, false};
constexpr MapField kAct_calc_by{8, 16, 16, true};
constexpr MapField kAct_pause_when{8, 0, 16, false};
constexpr MapField kAct_pause_on{8, 16, 1, false};
constexpr MapField kAct_loadbank_subbanknum{8, 0, 8, false};
constexpr MapField kAct_loadbank_unload{8, 8, 8, false};
// PATHTRACKINFO
constexpr MapField kTrackInfo_startingsample{0, 0, 32, false};
// Sixteen bits, so the sub-bank records behind a track info can take up to 65535 * 16 bytes; the
// size sum has to allow for that.
constexpr MapField kTrackInfo_numsubbanks{4, 0, 16, false};
constexpr MapField kTrackInfo_purgemode{6, 0, 16, false};
constexpr MapField kTrackInfo_muschecksum{8, 0, 32, false};
constexpr MapField kTrackInfo_maxaram{12, 0, 32, false};
constexpr MapField kTrackInfo_maxmram{16, 0, 32, false};
// PATHNODEEXTRA forms (the word at byte 12 of a node), then PATHSUBBANKINFO,
// ROUTEWEAVESAMPLE, PATHNAMEDVAR and PATHMUSHEADER
constexpr MapField kExtra_beat_forcesynch{12, 0, 1, false};
// Byte 12 counts from the node's start, so these descriptors take the node's record, not a pointer
// to the extra word.
constexpr MapField kExtra_beat_playbeats{12, 1, 1, false};
constexpr MapField kExtra_sendevent_eventID{12, 0, 24, false};
constexpr MapField kExtra_channelbranch_eventID{12, 0, 24, false};
constexpr MapField kExtra_channelbranch_channelset{12, 24, 4, false};
constexpr MapField kSubBank_muschecksum{0, 0, 32, false};
constexpr MapField kSubBank_priority{4, 0, 32, false};
constexpr MapField kSubBank_aramsize{8, 0, 32, false};
constexpr MapField kSubBank_mramsize{12, 0, 32, false};
constexpr MapField kSample_offset{0, 0, 32, false};
constexpr MapField kSample_duration{4, 0, 32, false};
// Follows the 16 name characters. Storing it with MapSet changes bytes 16 to 19 and leaves the
// name alone.
constexpr MapField kNamedVar_value{16, 0, 32, true};
// Marked signed while the track and sub-bank checksums are not. At 32 bits MapGet ignores the
// flag, so equal bits read equal when all are read with it.
constexpr MapField kMusHeader_checksum{0, 0, 32, true};
constexpr MapField kMusHeader_numsamples{4, 0, 32, true};

// Each record's fields by name (the writers and the tools name them).
struct MapFieldName {
    // Within its array a name is unique, but not across arrays: "muschecksum" is in two of them,
    // so a search must start from the right record type.
    const char *name;
    MapField field;
};

// The arrays have no end marker; a loop must take the length from the array type.
constexpr MapFieldName kHeaderFieldNames[] = {
    {"id", kHeader_id},
    {"majorRev", kHeader_majorRev},
    {"minorRev", kHeader_minorRev},
    {"release", kHeader_release},
    {"prerelease", kHeader_prerelease},
    {"saveIncrement", kHeader_saveIncrement},
    {"generateID", kHeader_generateID},
    {"projectID", kHeader_projectID},
    {"numtracks", kHeader_numtracks},
    {"numsections", kHeader_numsections},
    {"numevents", kHeader_numevents},
    {"numrouters", kHeader_numrouters},
    {"numnamedvars", kHeader_numnamedvars},
    {"numnodes", kHeader_numnodes},
    {"nodeoffsets", kHeader_nodeoffsets},
    {"nodedata", kHeader_nodedata},
    {"eventoffsets", kHeader_eventoffsets},
    {"eventdata", kHeader_eventdata},
    {"namedvars", kHeader_namedvars},
    {"noderouters", kHeader_noderouters},
    {"trackoffsets", kHeader_trackoffsets},
    {"trackinfos", kHeader_trackinfos},
    {"sampleoffsets", kHeader_sampleoffsets},
    {"mapfilelen", kHeader_mapfilelen},
};
constexpr MapFieldName kNodeFieldNames[] = {
    {"index", kNode_index},
    {"trackID", kNode_trackID},
    {"sectionID", kNode_sectionID},
    {"repeat", kNode_repeat},
    {"routerID", kNode_routerID},
    {"numbranches", kNode_numbranches},
    {"controller", kNode_controller},
    {"beats", kNode_beats},
    {"bars", kNode_bars},
    {"partID", kNode_partID},
    {"synchevery", kNode_synchevery},
    {"synchoffset", kNode_synchoffset},
    {"notes", kNode_notes},
    {"synch", kNode_synch},
    {"channelbranching", kNode_channelbranching},
    {"extra", kNode_extra},
};
constexpr MapFieldName kBranchFieldNames[] = {
    {"controlmin", kBranch_controlmin},
    {"controlmax", kBranch_controlmax},
    {"dstnode", kBranch_dstnode},
};
constexpr MapFieldName kEventFieldNames[] = {
    {"queued", kEvent_queued},         {"expiry", kEvent_expiry},
    {"lastact", kEvent_lastact},       {"eventID", kEvent_eventID},
    {"numactions", kEvent_numactions}, {"currentaction", kEvent_currentaction},
    {"voices", kEvent_voices},         {"priority", kEvent_priority},
    {"bumplower", kEvent_bumplower},   {"beingFiltered", kEvent_beingFiltered},
    {"project", kEvent_project},
};
constexpr MapFieldName kActionFieldNames[] = {
    {"track_bits0_23", kAction_track_bits0_23},
    {"track_bits24_27", kAction_track_bits24_27},
    {"track_bit28", kAction_track_bit28},
    {"track_bits29_31", kAction_track_bits29_31},
    {"sectionID", kAction_sectionID},
    {"type", kAction_type},
    {"done", kAction_done},
    {"leftvaluetype", kAction_leftvaluetype},
    {"rightvaluetype", kAction_rightvaluetype},
    {"assess", kAction_assess},
    {"comparison", kAction_comparison},
    {"indent", kAction_indent},
    {"act", kAction_act},
};
// Each name starts with its operand form because the forms share bits; fields from two forms
// cannot be set in one action without overwriting each other.
constexpr MapFieldName kActFieldNames[] = {
    {"only_value", kAct_only_value},
    {"only_compareValue", kAct_only_compareValue},
    {"waittime_millisecs", kAct_waittime_millisecs},
    {"waittime_lowest", kAct_waittime_lowest},
    {"waitbeat_millisecs", kAct_waitbeat_millisecs},
    {"waitbeat_every", kAct_waitbeat_every},
    {"waitbeat_note", kAct_waitbeat_note},
    {"waitbeat_offset", kAct_waitbeat_offset},
    {"branch_node", kAct_branch_node},
    {"branch_ofsection", kAct_branch_ofsection},
    {"branch_immediate", kAct_branch_immediate},
    {"fade_tovol", kAct_fade_tovol},
    {"fade_id", kAct_fade_id},
    {"fade_flip", kAct_fade_flip},
    {"fade_ms", kAct_fade_ms},
    {"pitchfade_tovol", kAct_pitchfade_tovol},
    {"pitchfade_id", kAct_pitchfade_id},
    {"pitchfade_flip", kAct_pitchfade_flip},
    {"pitchfade_ms", kAct_pitchfade_ms},
    {"setval_towhat", kAct_setval_towhat},
    {"setval_setwhat", kAct_setval_setwhat},
    {"event_eventid", kAct_event_eventid},
    {"callback_value", kAct_callback_value},
    {"callback_id", kAct_callback_id},
    {"calc_value", kAct_calc_value},
    {"calc_op", kAct_calc_op},
    {"calc_by", kAct_calc_by},
    {"pause_when", kAct_pause_when},
    {"pause_on", kAct_pause_on},
    {"loadbank_subbanknum", kAct_loadbank_subbanknum},
    {"loadbank_unload", kAct_loadbank_unload},
};
constexpr MapFieldName kTrackInfoFieldNames[] = {
    {"startingsample", kTrackInfo_startingsample},
    {"numsubbanks", kTrackInfo_numsubbanks},
    {"purgemode", kTrackInfo_purgemode},
    {"muschecksum", kTrackInfo_muschecksum},
    {"maxaram", kTrackInfo_maxaram},
    {"maxmram", kTrackInfo_maxmram},
};
constexpr MapFieldName kExtraFieldNames[] = {
    {"beat_forcesynch", kExtra_beat_forcesynch},
    {"beat_playbeats", kExtra_beat_playbeats},
    {"sendevent_eventID", kExtra_sendevent_eventID},
    {"channelbranch_eventID", kExtra_channelbranch_eventID},
    {"channelbranch_channelset", kExtra_channelbranch_channelset},
};
constexpr MapFieldName kSubBankFieldNames[] = {
    {"muschecksum", kSubBank_muschecksum},
    {"priority", kSubBank_priority},
    {"aramsize", kSubBank_aramsize},
    {"mramsize", kSubBank_mramsize},
};
constexpr MapFieldName kSampleFieldNames[] = {
    {"offset", kSample_offset},
    {"duration", kSample_duration},
};
// The name itself is missing here because its 16 characters do not fit a descriptor of at most 32
// bits; PATHNAMEDVAR::Name reads it instead.
constexpr MapFieldName kNamedVarFieldNames[] = {
    {"value", kNamedVar_value},
};
constexpr MapFieldName kMusHeaderFieldNames[] = {
    {"checksum", kMusHeader_checksum},
    {"numsamples", kMusHeader_numsamples},
};

} // namespace Path
