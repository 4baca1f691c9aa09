/*
 * Turns script sources into chunks and tries them out in throwaway states. Each check opens its
 * own LuaHeap, loads the image, copies what it needs out of the state as plain text or records,
 * and then closes the state. AssembleScripts drives this for a whole folder: ordinary scripts are
 * assembled and loaded, while handlers are also wrapped in a main function, run and compressed.
 * The verifier's record of its last refusal lives outside the states, so it is cleared before a
 * load whose message may quote it.
 */
#include "tools/lib/LuaRun.hpp"

#include "AttribSys/AttribHash.hpp"
#include "Lua/source/ldebug.hpp"
#include "Lua/source/lib/lauxlib.hpp"
#include "Lua/source/lobject.hpp"
#include "Lua/source/lstate.hpp"
#include "tools/lib/LZWriter.hpp"
#include "tools/lib/LuaHeap.hpp"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace luasm {

bool ImageOf(const Bytes &file, Bytes &image, std::string &error) {
    if (!file.empty() && file[0] == 0x1B) {
        image = file;
        return true;
    }
    Function main;
    WriteOptions options;
    if (!Parse(std::string(file.begin(), file.end()), main, options, error))
        return false;
    return Write(main, options, image, error);
}

namespace {

// The machine says only "bad code"; the verifier kept which rule and where.
void NameTheRefusal(std::string &message) {
    const LuaCodeRefusal &r = luaG_lastcoderefusal();
    // A null rule means nothing was refused since the last clear. Other failures, such as a syntax
    // or runtime error, keep their message as it is.
    if (!r.rule || message.find("bad code") == std::string::npos)
        return;
    std::string where = "the function at line " + std::to_string(r.lineDefined);
    if (r.pc >= 0) {
        std::string text = InstructionText(r.instruction, static_cast<size_t>(r.pc));
        // InstructionText may hold runs of spaces; each run shrinks to one so that the text reads
        // well inside a sentence.
        text.erase(std::unique(text.begin(), text.end(), [](char a, char b) { return a == ' ' && b == ' '; }),
                   text.end());
        where = "instruction " + std::to_string(r.pc) + " (" + text + ") of " + where;
    }
    message += " (" + where + ": " + r.rule + ")";
}

} // namespace

int Load(const Bytes &image, const char *name, std::string &message) {
    luaG_clearcoderefusal();
    LuaHeap heap;
    lua_State *L = heap.Open();
    if (!L) {
        message = "cannot open a state";
        return LUA_ERRMEM;
    }
    int status = luaL_loadbuffer(L, reinterpret_cast<const char *>(image.data()), image.size(), name);
    if (status != 0) {
        // The text is copied out here because the string belongs to the heap that Close drops.
        message = ValueText(L, -1);
        NameTheRefusal(message);
    }
    heap.Close(L);
    return status;
}

// Names the value's type for anything but nil, booleans, numbers and strings. A string is copied
// as a C string, so its text ends at the first zero byte. An index past the top, or a type not
// listed such as a thread, gives "none".
std::string ValueText(lua_State *L, int idx) {
    switch (lua_type(L, idx)) {
    case LUA_TNIL:
        return "nil";
    case LUA_TBOOLEAN:
        return lua_toboolean(L, idx) ? "true" : "false";
    case LUA_TNUMBER: {
        char buf[LUAI_MAXNUMBER2STR];
        luaO_number2str(buf, lua_tonumber(L, idx));
        return buf;
    }
    case LUA_TSTRING:
        return lua_tostring(L, idx);
    case LUA_TTABLE:
        return "table";
    case LUA_TFUNCTION:
        return "function";
    case LUA_TUSERDATA:
    case LUA_TLIGHTUSERDATA:
        return "userdata";
    default:
        return "none";
    }
}

RunResult Run(const Bytes &image, const char *name) {
    RunResult r;
    LuaHeap heap;
    lua_State *L = heap.Open();
    if (!L) {
        r.status = LUA_ERRMEM;
        r.message = "cannot open a state";
        return r;
    }
    luaG_clearcoderefusal();
    r.status = luaL_loadbuffer(L, reinterpret_cast<const char *>(image.data()), image.size(), name);
    if (r.status == 0)
        r.status = lua_pcall(L, 0, LUA_MULTRET, 0);
    if (r.status != 0) {
        r.message = ValueText(L, -1);
        NameTheRefusal(r.message);
    } else {
        // The state is fresh and the call has removed the function, so the whole stack from slot 1
        // up is the results.
        for (int i = 1; i <= lua_gettop(L); i++)
            r.values.push_back(ValueText(L, i));
    }
    heap.Close(L);
    return r;
}

std::string HandlerGlobal(uint32_t key) {
    char name[16];
    // The key is padded with zeros to eight digits, so 0x1A2B gives "h_00001A2B"; the ten
    // characters and the terminator fit the buffer.
    std::snprintf(name, sizeof name, "h_%08X", key);
    return name;
}

bool WrapHandler(const Function &handler, uint32_t key, const std::string &source,
                 const WriteOptions &options, Bytes &image, std::string &error) {
    // OP_CLOSURE expects one more instruction per upvalue after it to say where that upvalue comes
    // from, and the wrapper emits none.
    if (handler.nups != 0 || !handler.upvalueNames.empty()) {
        error = "a handler's function cannot have upvalues";
        return false;
    }
    Function main;
    main.source = source;
    main.inner.push_back(handler);
    const int global = main.K(HandlerGlobal(key));
    // Register 0 gets the closure of inner function 0 and is then stored in the global; the
    // closing RETURN comes from appendReturn, which main leaves on.
    main.ABx(OP_CLOSURE, 0, 0).ABx(OP_SETGLOBAL, 0, global);
    return Write(main, options, image, error);
}

namespace {

// Runs a wrapped handler chunk in a fresh state: it must run without error
// and leave the handler's global a function.
bool CheckHandler(const Bytes &image, const std::string &name, uint32_t key, std::string &message) {
    LuaHeap heap;
    lua_State *L = heap.Open();
    if (!L) {
        message = "cannot open a state";
        return false;
    }
    luaG_clearcoderefusal();
    int status = luaL_loadbuffer(L, reinterpret_cast<const char *>(image.data()), image.size(), name.c_str());
    if (status == 0)
        status = lua_pcall(L, 0, 0, 0);
    bool ok = status == 0;
    if (!ok) {
        message = "refused by the machine: " + ValueText(L, -1);
        NameTheRefusal(message);
    } else {
        // The call was asked for no results, so the value fetched here is at the top of the stack.
        // The raw read looks at the global table itself and runs no metamethod.
        lua_pushstring(L, HandlerGlobal(key).c_str());
        lua_rawget(L, LUA_GLOBALSINDEX);
        ok = lua_isfunction(L, -1);
        if (!ok)
            message = "the chunk does not define " + HandlerGlobal(key);
    }
    heap.Close(L);
    return ok;
}

// Takes files directly in the handler folder: "gameplay/scripts/a.luas" is a handler,
// "gameplay/scripts/x/a.luas" an ordinary script. `rel` must use forward slashes, which
// generic_string provides.
bool IsHandlerScript(const std::string &rel) {
    const std::string folder = std::string(kHandlerScripts) + "/";
    return rel.rfind(folder, 0) == 0 && rel.find('/', folder.size()) == std::string::npos;
}

} // namespace

bool ShareHandler(const HandlerChunk &script, const std::string &name, HandlerChunk &out,
                  std::string &error) {
    // `out` is emptied before `script` is read, so the two must be different objects. The key
    // comes from the new name but the chunk name from the script, so messages point to the source
    // that is shared.
    out = HandlerChunk{};
    out.name = name;
    out.key = Attrib::StringToKey(name.c_str());
    const std::string chunkName = "@" + std::string(kHandlerScripts) + "/" + script.name + ".luas";
    if (!WrapHandler(script.function, out.key, chunkName, script.options, out.image, error) ||
        !CheckHandler(out.image, chunkName, out.key, error))
        return false;
    out.bytecode = LZWriteBlock(out.image);
    out.function = script.function;
    out.options = script.options;
    return true;
}

int AssembleScripts(const std::string &data, const std::string &out, std::string &error,
                    std::vector<HandlerChunk> *handlers) {
    namespace fs = std::filesystem;
    std::vector<fs::path> sources;
    std::error_code ec;
    if (fs::is_directory(data, ec))
        for (const fs::directory_entry &e : fs::recursive_directory_iterator(data, ec))
            if (e.is_regular_file() && e.path().extension() == ".luas")
                sources.push_back(e.path());
    // Directory order is not fixed; sorting makes the order of work, and the file named in the
    // first error, the same on each run. A `data` that is no folder leaves the list empty and the
    // result 0.
    std::sort(sources.begin(), sources.end());
    if (handlers)
        handlers->clear();
    for (const fs::path &source : sources) {
        std::string rel = fs::relative(source, data).generic_string();
        std::ifstream in(source, std::ios::binary);
        Bytes text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        Bytes image;
        std::string message;
        if (!in.good() && !in.eof()) {
            error = source.string() + ": cannot read";
            return -1;
        }
        // The leading "@" is Lua's mark for a chunk name that is a file name, so messages show the
        // path.
        const std::string chunkName = "@" + rel;
        if (IsHandlerScript(rel)) {
            HandlerChunk h;
            h.name = source.stem().string();
            h.key = Attrib::StringToKey(h.name.c_str());
            Function handler;
            WriteOptions options;
            // Wrapping needs the handler as a Function record to nest inside the main function,
            // and only the text form yields one here.
            if (!text.empty() && text[0] == 0x1B) {
                error = source.string() + ": a handler is kept as text, not as a binary chunk";
                return -1;
            }
            if (!Parse(std::string(text.begin(), text.end()), handler, options, error) ||
                !WrapHandler(handler, h.key, chunkName, options, image, error)) {
                error = source.string() + ": " + error;
                return -1;
            }
            if (!CheckHandler(image, chunkName, h.key, message)) {
                error = source.string() + ": " + message;
                return -1;
            }
            h.image = image;
            h.bytecode = LZWriteBlock(image);
            // WrapHandler has already copied the function into the image, so the record and
            // options can be moved away.
            h.function = std::move(handler);
            h.options = std::move(options);
            if (handlers)
                handlers->push_back(std::move(h));
        } else {
            if (!ImageOf(text, image, message)) {
                error = source.string() + ": " + message;
                return -1;
            }
            if (Load(image, chunkName.c_str(), message) != 0) {
                error = source.string() + ": refused by the loader: " + message;
                return -1;
            }
        }
        // Files are written one by one, so when a later script fails, the targets of the earlier
        // ones are already there.
        fs::path target = fs::path(out) / rel;
        target.replace_extension(".luac");
        fs::create_directories(target.parent_path(), ec);
        std::ofstream file(target, std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char *>(image.data()), static_cast<std::streamsize>(image.size()));
        if (!file) {
            error = target.string() + ": cannot write";
            return -1;
        }
    }
    // Path order includes the extension, which puts "a-b.luas" before "a.luas", while by name "a"
    // comes before "a-b"; hence the second sort.
    if (handlers)
        std::sort(handlers->begin(), handlers->end(),
                  [](const HandlerChunk &a, const HandlerChunk &b) { return a.name < b.name; });
    return static_cast<int>(sources.size());
}

namespace {

std::optional<std::string> Text(const TString *s) {
    if (!s)
        return std::nullopt;
    // The stored length is used, so zero bytes inside a string survive; a null string stays
    // distinct from an empty one.
    return std::string(getstr(const_cast<TString *>(s)), s->len);
}

Function FromProto(const Proto *p, const TString *parentSource) {
    Function f;
    // An inner function that shares its parent's source string is recorded as having none, by
    // comparing the pointers. The main function is called with a null parent and so keeps its own.
    f.source = p->source == parentSource ? std::nullopt : Text(p->source);
    f.lineDefined = p->lineDefined;
    f.nups = p->nups;
    f.numparams = p->numparams;
    f.isVararg = p->is_vararg;
    f.maxStack = p->maxstacksize;
    // The loaded code already ends with its RETURN, and a second one must not be added on writing.
    f.appendReturn = false;
    f.lines.assign(p->lineinfo, p->lineinfo + p->sizelineinfo);
    for (int i = 0; i < p->sizelocvars; i++)
        f.locals.push_back(Local{Text(p->locvars[i].varname), p->locvars[i].startpc, p->locvars[i].endpc});
    for (int i = 0; i < p->sizeupvalues; i++)
        f.upvalueNames.push_back(Text(p->upvalues[i]));
    for (int i = 0; i < p->sizek; i++) {
        const TObject *o = &p->k[i];
        Constant k;
        k.type = static_cast<uint8_t>(o->tt);
        if (ttisnumber(o))
            k.number = nvalue(o);
        else if (ttisstring(o))
            k.text = Text(tsvalue(o));
        f.constants.push_back(k);
    }
    for (int i = 0; i < p->sizep; i++)
        f.inner.push_back(FromProto(p->p[i], p->source));
    f.code.assign(p->code, p->code + p->sizecode);
    return f;
}

} // namespace

bool Loaded(const Bytes &image, const char *name, Function &out, std::string &message) {
    LuaHeap heap;
    lua_State *L = heap.Open();
    if (!L) {
        message = "cannot open a state";
        return false;
    }
    int status = luaL_loadbuffer(L, reinterpret_cast<const char *>(image.data()), image.size(), name);
    // A successful load leaves the Lua closure on top of the stack. FromProto copies the whole
    // tree of functions, so the record outlives the state closed below.
    if (status == 0)
        out = FromProto(clvalue(L->top - 1)->l.p, nullptr);
    else
        message = ValueText(L, -1);
    heap.Close(L);
    return status == 0;
}

} // namespace luasm
