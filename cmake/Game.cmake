# Shared build rules: warnings, sanitizers, one static library per folder, tests and benchmarks.

add_compile_options(-Wall -Wextra -fno-strict-aliasing)
# lld links the several hundred test programs about three times faster than the default linker.
include(CheckLinkerFlag)
check_linker_flag(CXX -fuse-ld=lld GAME_HAVE_LLD)
if(GAME_HAVE_LLD)
  add_link_options(-fuse-ld=lld)
endif()
if(GAME_DEBUG)
  add_compile_definitions(GAME_DEBUG=1)
endif()
if(GAME_SANITIZE)
  # float-cast-overflow is not part of "undefined": an out-of-range float to integer conversion
  # is as undefined as the rest.
  add_compile_options(-fsanitize=address,undefined,float-cast-overflow -fno-omit-frame-pointer
                      -fno-sanitize-recover=undefined,float-cast-overflow)
  add_link_options(-fsanitize=address,undefined,float-cast-overflow)
  # Position-dependent programs: the sanitizers' tables of globals and check sites are two million
  # relocations in a test program, which every process applied at its start (half its start-up).
  add_link_options(-no-pie)
endif()
if(GAME_FUZZ)
  # The libFuzzer build (clang): every library instrumented for coverage and checked by ASan/UBSan;
  # only the harness programs link the fuzzing engine.
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

set(GAME_TEST_SOURCES "" CACHE INTERNAL "")
set(GAME_BENCH_SOURCES "" CACHE INTERNAL "")
set(GAME_FUZZ_SOURCES "" CACHE INTERNAL "")

# game_module(NAME [EXCLUDE file...]): a static library of every .cpp below the folder,
# except tests/, bench/ and the excluded files. tests/*.cpp become one test program each,
# bench/*.cpp one benchmark program each; both link every game library. tests/fuzz/*.cpp are
# libFuzzer harnesses (see game_add_fuzzers).
function(game_module name)
  cmake_parse_arguments(GM "" "" "EXCLUDE" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c)
  list(FILTER srcs EXCLUDE REGEX "/(tests|bench)/")
  foreach(ex IN LISTS GM_EXCLUDE)
    list(REMOVE_ITEM srcs ${CMAKE_CURRENT_SOURCE_DIR}/${ex})
  endforeach()
  if(srcs)
    add_library(${name} STATIC ${srcs})
  else()
    add_library(${name} STATIC ${PROJECT_SOURCE_DIR}/cmake/empty.cpp)
  endif()
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  if(NOT name STREQUAL "platform")
    target_link_libraries(${name} PUBLIC platform)
  endif()
  file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp)
  file(GLOB benches CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/bench/*.cpp)
  set(GAME_TEST_SOURCES "${GAME_TEST_SOURCES};${tests}" CACHE INTERNAL "")
  set(GAME_BENCH_SOURCES "${GAME_BENCH_SOURCES};${benches}" CACHE INTERNAL "")
  game_collect_fuzzers(${CMAKE_CURRENT_SOURCE_DIR})
endfunction()

# The harnesses of a folder: tests/fuzz/*.cpp, each defining LLVMFuzzerTestOneInput.
function(game_collect_fuzzers dir)
  file(GLOB fuzzers CONFIGURE_DEPENDS ${dir}/tests/fuzz/*.cpp)
  set(GAME_FUZZ_SOURCES "${GAME_FUZZ_SOURCES};${fuzzers}" CACHE INTERNAL "")
endfunction()

# Each harness <folder>/tests/fuzz/<name>.cpp becomes, in the fuzz build (GAME_FUZZ, clang),
# fuzz_<folder>_<name>, a libFuzzer program (make fuzz). The other builds replay its seeds and
# crashers in the folder's test program (see game_add_tests_and_benches).
function(game_add_fuzzers)
  if(NOT GAME_FUZZ)
    return()
  endif()
  set(all_fuzzers)
  set(fuzz_list "")
  foreach(src IN LISTS GAME_FUZZ_SOURCES)
    if(src)
      get_filename_component(stem ${src} NAME_WE)
      get_filename_component(fdir ${src} DIRECTORY)
      get_filename_component(tdir ${fdir} DIRECTORY)
      get_filename_component(mdir ${tdir} DIRECTORY)
      get_filename_component(mod ${mdir} NAME)
      set(f fuzz_${mod}_${stem})
      add_executable(${f} ${src})
      target_link_libraries(${f} PRIVATE toolkit game_all)
      target_link_options(${f} PRIVATE -fsanitize=fuzzer)
      target_compile_definitions(${f} PRIVATE GAME_SOURCE_DIR="${PROJECT_SOURCE_DIR}" GAME_BINARY_DIR="${PROJECT_BINARY_DIR}")
      list(APPEND all_fuzzers ${f})
      string(APPEND fuzz_list "${f} ${fdir}/corpus/${stem} ${fdir}/crashers/${stem}\n")
    endif()
  endforeach()
  add_custom_target(fuzzers DEPENDS ${all_fuzzers})
  # What `make fuzz` runs: program, seed corpus, crashers.
  file(WRITE ${PROJECT_BINARY_DIR}/fuzzers.txt "${fuzz_list}")
endfunction()

# A program that reads the sample disc is linked once the disc is whole, so that building it alone
# makes the disc too; its compiles need not wait for the tools.
function(game_links_after_disc target)
  if(GAME_DISC_STAMP)
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${GAME_DISC_STAMP})
  endif()
endfunction()

# The test files of a folder compile up to GAME_TEST_UNITY files to a translation unit
# (unity/<folder>_<n>.cpp in the build tree; it includes its files by their path below the source
# tree, so that every clone's unity files read alike for the compiler cache): a test file spent most
# of its compile on the headers it shares with the others of its folder. Files that keep helpers of
# the same name to themselves (unnamed namespace, static: `kPi`, `bytes`, `run`) go to different units,
# found from the names their lines declare at the start of a line. A file's `using namespace` reaches
# the files after it in its unit: files that use different namespaces go to different units, and
# files that use none come first in theirs. A file that names a helper as a header names something
# (`BTN_OK`, `start`) would hide the header's from the files after it without a word from the
# compiler: it comes last in its unit, one such file to a unit. A file's own macros are undefined
# after it, and a harness's entry is renamed around its include. 1 compiles every file alone.
set(GAME_TEST_UNITY 8 CACHE STRING "Test files a unity translation unit of a test program holds (1: none)")

# The enumerators a line of an unscoped enum's body names (its comment left out), into <var>.
function(game_enumerators text var)
  string(REGEX REPLACE "//.*" "" text "${text}")
  string(REGEX MATCHALL "(^|,)[ \t]*[A-Za-z_][A-Za-z0-9_]*" more "${text}")
  set(out)
  foreach(m IN LISTS more)
    string(REGEX REPLACE "[, \t]" "" m "${m}")
    list(APPEND out ${m})
  endforeach()
  set(${var} ${out} PARENT_SCOPE)
endfunction()

# The names a test file declares at the start of a line (functions, constants, types, macros): two
# files that share one do not share a unit. Out: <var> names, <var>_macros, <var>_using (the
# namespaces it uses, beyond std's). With LIB (a game source, which defines what its headers
# declare): <var>_local, the names it keeps to itself (static, constexpr, inline, an unnamed
# namespace's), its macros and its using-declarations, those that can hide a header's or clash with
# it; the enumerators of its unscoped enums count as names; a qualified name (`Foo::bar(`) declares
# nothing new; and std's namespace counts too.
function(game_unity_names src var)
  set(lib FALSE)
  if(ARGV2 STREQUAL "LIB")
    set(lib TRUE)
  endif()
  if(lib)
    # Indented lines too, for the enumerators of an unscoped enum (`enum {` to `}`).
    file(STRINGS ${src} lines REGEX "^([A-Za-z_#}]|[ \t]+[A-Za-z_])")
  else()
    file(STRINGS ${src} lines REGEX "^[A-Za-z_#}]")
  endif()
  set(in_enum FALSE)
  set(names)
  set(macros)
  set(using)
  set(local)
  set(anon FALSE)
  foreach(line IN LISTS lines)
    set(found)
    if(line MATCHES "^[ \t]")
      if(in_enum)
        game_enumerators("${line}" found)
        list(APPEND names ${found})
        if(anon)
          list(APPEND local ${found})
        endif()
      endif()
      continue()
    elseif(line MATCHES "^}")
      set(in_enum FALSE)
      # An unnamed namespace ends at a `}  // namespace`; one closed by a bare `}` is taken to last
      # to the end of the file (its names counted as the file's own: the safe side).
      if(line MATCHES "^}[ \t]*//[ \t]*(namespace|anonymous namespace|unnamed namespace)?[ \t]*$")
        set(anon FALSE)
      endif()
      continue()
    elseif(line MATCHES "^namespace[ \t]*{")
      set(anon TRUE)
      continue()
    elseif(line MATCHES "^(TEST|TYPED_TEST|INSTANTIATE_|namespace|template|public:|private:|protected:|#[ \t]*(include|if|else|elif|endif|pragma|undef|error))")
      continue()
    elseif(line MATCHES "^#[ \t]*define[ \t]+([A-Za-z_][A-Za-z0-9_]*)")
      list(APPEND macros ${CMAKE_MATCH_1})
      list(APPEND found ${CMAKE_MATCH_1})
    elseif(lib AND line MATCHES "^(typedef[ \t]+)?enum([ \t]+[A-Za-z_][A-Za-z0-9_]*)?[ \t]*(:[^{]*)?{(.*)$")
      # An unscoped enum: its enumerators are names of the scope it is in.
      set(body "${CMAKE_MATCH_4}")
      if(NOT CMAKE_MATCH_2 STREQUAL "")
        string(STRIP "${CMAKE_MATCH_2}" n)
        list(APPEND found ${n})
      endif()
      game_enumerators("${body}" more)
      list(APPEND found ${more})
      if(NOT body MATCHES "}")
        set(in_enum TRUE)
      endif()
    elseif(line MATCHES "^(struct|class|union|enum class|enum struct|enum)[ \t]+([A-Za-z_][A-Za-z0-9_]*)")
      list(APPEND found ${CMAKE_MATCH_2})
    elseif(line MATCHES "^using[ \t]+([A-Za-z_][A-Za-z0-9_]*)[ \t]*=")
      list(APPEND found ${CMAKE_MATCH_1})
    elseif(line MATCHES "^using[ \t]+namespace[ \t]+([A-Za-z_:]+)")
      set(ns ${CMAKE_MATCH_1})
      if(lib OR NOT ns MATCHES "^(std|testing)(::|$)")
        list(APPEND using ${ns})
      endif()
    elseif(lib AND line MATCHES "^using[ \t]+[A-Za-z_:]*::([A-Za-z_][A-Za-z0-9_]*)[ \t]*;")
      list(APPEND found ${CMAKE_MATCH_1})
      list(APPEND local ${CMAKE_MATCH_1})
    elseif(line MATCHES "^using[ \t]")
      continue()
    else()
      # (if() evaluates every MATCHES of a condition: one regex per branch.)
      set(decl)
      if(lib)
        if(line MATCHES "(^|[^:A-Za-z0-9_])([A-Za-z_][A-Za-z0-9_]*)[ \t]*[][(={;]")
          set(decl ${CMAKE_MATCH_2})
        endif()
      elseif(line MATCHES "([A-Za-z_][A-Za-z0-9_]*)[ \t]*[][(={;]")
        set(decl ${CMAKE_MATCH_1})
      endif()
      if(NOT decl)
        continue()
      endif()
      list(APPEND found ${decl})
      # More constants on the line: `constexpr u32 UP = 0x800, DOWN = 0x400;`
      string(REGEX MATCHALL ",[ \t]*[A-Za-z_][A-Za-z0-9_]*[ \t]*=" more "${line}")
      foreach(m IN LISTS more)
        string(REGEX REPLACE "[, \t=]" "" m "${m}")
        list(APPEND found ${m})
      endforeach()
    endif()
    list(APPEND names ${found})
    if(anon OR line MATCHES "^(static|constexpr|inline)[ \t]")
      list(APPEND local ${found})
    endif()
  endforeach()
  list(REMOVE_ITEM names LLVMFuzzerTestOneInput operator main SetUp TearDown void return)
  list(REMOVE_DUPLICATES names)
  # Keywords and types a declaration's shape can leave (`static int (*table)[4]`).
  set(words operator main void return int bool char short long unsigned signed float double auto
      const static inline constexpr struct class enum union sizeof decltype)
  if(lib)
    list(REMOVE_ITEM names ${words})
  endif()
  list(APPEND local ${macros})
  list(REMOVE_ITEM local ${words} static_assert)
  list(REMOVE_DUPLICATES local)
  set(${var} ${names} PARENT_SCOPE)
  set(${var}_local ${local} PARENT_SCOPE)
  set(${var}_macros ${macros} PARENT_SCOPE)
  list(SORT using)
  string(REPLACE ";" "," using "${using}")
  set(${var}_using "${using}" PARENT_SCOPE)
endfunction()

# The names the headers declare at the start of a line, and their capitals' names (enumerators,
# macros): a variable game_header_name_<name> each.
macro(game_unity_header_names)
  foreach(dir IN LISTS GAME_FOLDERS ITEMS tools)
    file(GLOB_RECURSE hdrs ${PROJECT_SOURCE_DIR}/${dir}/*.h)
    foreach(h IN LISTS hdrs)
      game_unity_names(${h} hnames)
      file(STRINGS ${h} hcaps REGEX "[A-Z][A-Z0-9_]*[A-Z0-9]")
      string(REGEX MATCHALL "[A-Z][A-Z0-9_]*[A-Z0-9]" hcaps "${hcaps}")
      foreach(n IN LISTS hnames hcaps)
        set(game_header_name_${n} 1)
      endforeach()
    endforeach()
  endforeach()
endmacro()

# A test file whose code depends on the build at compile time (its death tests look for a sanitizer
# report from the file's own code, or exist only under the sanitizer; NDEBUG): each tree compiles it
# itself, in units of such files alone (see GAME_TEST_OBJECTS_FROM). Others ask at run time
# (platform/testing/test_tree.h).
function(game_test_own_tree src var)
  file(STRINGS ${src} hits REGEX "MEM_POISON|__SANITIZE_ADDRESS__|__has_feature|GAME_SANITIZE|NDEBUG|_DEBUG_DEATH")
  if(hits)
    set(${var} TRUE PARENT_SCOPE)
  else()
    set(${var} FALSE PARENT_SCOPE)
  endif()
endfunction()

# The sources of test_<mod>: <var> becomes its unity units and the files compiled alone, and
# <var>_own those of them each tree compiles itself. With LIB, <mod>'s library sources (SIZE to a
# unit, unity/lib/<mod>_<n>.cpp), none of them the other tree's.
function(game_unity_sources mod var)
  cmake_parse_arguments(GU "LIB" "SIZE" "" ${ARGN})
  set(size ${GAME_TEST_UNITY})
  set(what "test files")
  set(dir unity)
  set(mode)
  if(GU_LIB)
    set(size ${GU_SIZE})
    set(what "sources")
    set(dir unity/lib)
    set(mode LIB)
  endif()
  set(srcs ${${var}})
  set(own_out)
  if(size LESS_EQUAL 1)
    foreach(src IN LISTS srcs)
      string(FIND "${src}" "${PROJECT_BINARY_DIR}/" in_build)
      if(NOT in_build EQUAL 0 AND NOT GU_LIB)
        game_test_own_tree(${src} own)
        if(own)
          list(APPEND own_out ${src})
        endif()
      endif()
    endforeach()
    set(${var}_own ${own_out} PARENT_SCOPE)
    return()
  endif()
  set(out)
  set(units 0)
  foreach(src IN LISTS srcs)
    string(FIND "${src}" "${PROJECT_BINARY_DIR}/" in_build)
    if(in_build EQUAL 0)
      # Made in the build tree (the harness table): compiled alone.
      list(APPEND out ${src})
      continue()
    endif()
    file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR} ${src})
    set(own FALSE)
    if(NOT GU_LIB)
      game_test_own_tree(${src} own)
    endif()
    game_unity_names(${src} names ${mode})
    set(hiding ${names})
    if(GU_LIB)
      set(hiding ${names_local})
    endif()
    set(shadows FALSE)
    foreach(n IN LISTS hiding)
      string(LENGTH "${n}" len)
      if((len GREATER 1 OR GU_LIB) AND DEFINED game_header_name_${n})
        set(shadows TRUE)
      endif()
    endforeach()
    if(shadows AND GU_LIB)
      # A game file is compiled alone: placed last, the headers the files before it bring in could
      # still add overloads of its own helper's name without a word from the compiler.
      list(APPEND out ${src})
      continue()
    endif()
    # The first unit with room and none of the file's names.
    set(unit -1)
    set(k 0)
    while(k LESS units AND unit EQUAL -1)
      if(count_${k} LESS size AND NOT (shadows AND shadow_${k}) AND own_${k} STREQUAL own AND
         (names_using STREQUAL "" OR using_${k} STREQUAL "" OR names_using STREQUAL using_${k}))
        set(unit ${k})
        foreach(n IN LISTS names)
          if(n IN_LIST names_${k})
            set(unit -1)
            break()
          endif()
        endforeach()
      endif()
      math(EXPR k "${k} + 1")
    endwhile()
    if(unit EQUAL -1)
      set(unit ${units})
      math(EXPR units "${units} + 1")
      set(count_${unit} 0)
      set(names_${unit})
      set(using_${unit} "")
      set(pre_${unit} "")
      set(post_${unit} "")
      set(last_${unit} "")
      set(shadow_${unit} FALSE)
      set(own_${unit} ${own})
    endif()
    if(shadows)
      set(shadow_${unit} TRUE)
      if(NOT names_using STREQUAL "")
        set(using_${unit} ${names_using})
      endif()
      set(part last_${unit})
    elseif(NOT names_using STREQUAL "")
      set(using_${unit} ${names_using})
      set(part post_${unit})
    else()
      set(part pre_${unit})
    endif()
    math(EXPR count_${unit} "${count_${unit}} + 1")
    list(APPEND names_${unit} ${names})
    get_filename_component(stem ${src} NAME_WE)
    if(DEFINED fuzz_entry_${mod}_${stem} AND rel MATCHES "/tests/fuzz/")
      string(APPEND ${part} "#define LLVMFuzzerTestOneInput ${fuzz_entry_${mod}_${stem}}\n#include \"${rel}\"\n#undef LLVMFuzzerTestOneInput\n")
    else()
      string(APPEND ${part} "#include \"${rel}\"\n")
    endif()
    foreach(m IN LISTS names_macros)
      string(APPEND ${part} "#undef ${m}\n")
    endforeach()
  endforeach()
  set(k 0)
  while(k LESS units)
    set(unity ${PROJECT_BINARY_DIR}/${dir}/${mod}_${k}.cpp)
    file(CONFIGURE OUTPUT ${unity} CONTENT "// Made by cmake/Game.cmake: ${what} of ${mod} in one translation unit.\n${pre_${k}}${post_${k}}${last_${k}}")
    list(APPEND out ${unity})
    if(own_${k})
      list(APPEND own_out ${unity})
    endif()
    math(EXPR k "${k} + 1")
  endwhile()
  set(${var} ${out} PARENT_SCOPE)
  set(${var}_own ${own_out} PARENT_SCOPE)
endfunction()

# The game's libraries, the platform and the toolkit compile up to GAME_UNITY sources to a unit
# (unity/lib/<library>_<n>.cpp), by the test units' rules (game_unity_sources): a game file, too,
# spent most of its compile on the headers it shares with its folder. A source made in the build
# tree, a C file, or one with compile options of its own (the sanitizer tree's rasteriser) stays
# alone. 1 compiles every source alone.
set(GAME_UNITY 8 CACHE STRING "Sources a unity translation unit of a game library holds (1: none)")

# Called once every library and its sources' properties exist.
function(game_unity_libraries)
  if(GAME_UNITY LESS_EQUAL 1)
    return()
  endif()
  game_unity_header_names()
  foreach(lib IN LISTS GAME_FOLDERS ITEMS toolkit)
    if(NOT TARGET ${lib})
      continue()
    endif()
    get_target_property(srcs ${lib} SOURCES)
    get_target_property(sdir ${lib} SOURCE_DIR)
    set(alone)
    set(joined)
    foreach(src IN LISTS srcs)
      set(own_flags)
      foreach(p COMPILE_OPTIONS COMPILE_DEFINITIONS COMPILE_FLAGS INCLUDE_DIRECTORIES SKIP_UNITY_BUILD_INCLUSION)
        get_source_file_property(v ${src} DIRECTORY ${sdir} ${p})
        if(v)
          set(own_flags TRUE)
        endif()
      endforeach()
      string(FIND "${src}" "${PROJECT_BINARY_DIR}/" in_build)
      if(own_flags OR in_build EQUAL 0 OR NOT src MATCHES "\\.cpp$" OR NOT IS_ABSOLUTE ${src} OR
         src STREQUAL "${PROJECT_SOURCE_DIR}/cmake/empty.cpp")
        list(APPEND alone ${src})
      else()
        list(APPEND joined ${src})
      endif()
    endforeach()
    list(LENGTH joined n)
    if(n LESS 2)
      continue()
    endif()
    game_unity_sources(${lib} joined LIB SIZE ${GAME_UNITY})
    set_property(TARGET ${lib} PROPERTY SOURCES ${joined} ${alone})
    # A type of a unit's file in an unnamed namespace is in an included file, which gcc warns of.
    target_compile_options(${lib} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
  endforeach()
endfunction()

# Every target of a folder and the folders below it.
function(game_targets dir var)
  get_property(found DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub IN LISTS subs)
    game_targets(${sub} more)
    list(APPEND found ${more})
  endforeach()
  set(${var} ${found} PARENT_SCOPE)
endfunction()

# GAME_TEST_OBJECTS_FROM names a normal build tree whose test objects this tree's test programs link
# instead of compiling them (the sanitizer build: the game, the platform and the tools they link stay
# this tree's, checked; the tests' own code is the normal build's). Files whose code depends on the
# sanitizer at compile time are still compiled here (game_test_own_tree). That tree must be built
# first: the Makefile builds this one's no_test_programs beside it, and the rest once it is done.
set(GAME_TEST_OBJECTS_FROM "" CACHE PATH "Normal build tree whose test objects the test programs link")

option(GAME_TEST_LAUNCHER "Run each test in a child forked from its program's test server" ON)

# Called once every library exists: test_<folder>_<file> and bench_<folder>_<file> programs.
function(game_add_tests_and_benches)
  if(GAME_TESTS)
    # One test program per folder: every program links the whole game, so a program per test file
    # spent most of the build linking.
    set(mods)
    foreach(src IN LISTS GAME_TEST_SOURCES)
      if(src)
        get_filename_component(tdir ${src} DIRECTORY)
        get_filename_component(mdir ${tdir} DIRECTORY)
        get_filename_component(mod ${mdir} NAME)
        list(APPEND mods ${mod})
        list(APPEND srcs_${mod} ${src})
      endif()
    endforeach()
    # Each harness's entry gets a name of its own, and a table in the folder's program replays its
    # seeds and crashers as the tests <folder>_fuzz_<name>.SeedCorpus and .Crashers.
    foreach(src IN LISTS GAME_FUZZ_SOURCES)
      if(src)
        get_filename_component(stem ${src} NAME_WE)
        get_filename_component(fdir ${src} DIRECTORY)
        get_filename_component(tdir ${fdir} DIRECTORY)
        get_filename_component(mdir ${tdir} DIRECTORY)
        get_filename_component(mod ${mdir} NAME)
        set(entry game_fuzz_${mod}_${stem})
        set(fuzz_entry_${mod}_${stem} ${entry})
        list(APPEND mods ${mod})
        list(APPEND srcs_${mod} ${src})
        string(APPEND fuzz_decl_${mod} "extern \"C\" int ${entry}(const uint8_t* data, size_t size);\n")
        string(APPEND fuzz_rows_${mod} "    {\"${mod}_fuzz_${stem}\", ${entry}, \"${fdir}/corpus/${stem}\", \"${fdir}/crashers/${stem}\"},\n")
      endif()
    endforeach()
    list(REMOVE_DUPLICATES mods)
    if(GAME_TEST_UNITY GREATER 1)
      game_unity_header_names()
    endif()
    set(pch_from)
    set(test_programs)
    foreach(mod IN LISTS mods)
      set(t test_${mod})
      if(fuzz_rows_${mod})
        set(table ${PROJECT_BINARY_DIR}/fuzz_replay/${mod}.cpp)
        file(CONFIGURE OUTPUT ${table} CONTENT "// Made by cmake/Game.cmake: the ${mod} harnesses replayed.
#include \"platform/testing/fuzz_replay.h\"

${fuzz_decl_${mod}}
namespace {
const FuzzHarness kHarnesses[] = {
${fuzz_rows_${mod}}};
const bool kRegistered = FuzzReplayRegister(kHarnesses, sizeof kHarnesses / sizeof kHarnesses[0]);
}  // namespace
" @ONLY)
        list(APPEND srcs_${mod} ${table})
      endif()
      game_unity_sources(${mod} srcs_${mod})
      # What this tree compiles (`compiled`) and the other tree's objects it links (`linked`).
      set(compiled ${srcs_${mod}})
      set(linked)
      set(made)
      if(GAME_TEST_OBJECTS_FROM)
        set(compiled ${srcs_${mod}_own})
        foreach(src IN LISTS srcs_${mod})
          if(NOT src IN_LIST compiled)
            string(FIND "${src}" "${PROJECT_BINARY_DIR}/" in_build)
            if(in_build EQUAL 0)
              file(RELATIVE_PATH rel ${PROJECT_BINARY_DIR} ${src})
              list(APPEND made ${rel})
            else()
              file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR} ${src})
            endif()
            list(APPEND linked ${GAME_TEST_OBJECTS_FROM}/CMakeFiles/${t}.dir/${rel}.o)
          endif()
        endforeach()
        set_source_files_properties(${linked} PROPERTIES EXTERNAL_OBJECT TRUE GENERATED TRUE)
        # The other tree made its units (and its harness table) as this one did: else its objects
        # would hold other files than this tree's lists.
        set(check ${PROJECT_BINARY_DIR}/test_objects/${mod}.checked)
        set(cmp)
        set(both)
        foreach(rel IN LISTS made)
          list(APPEND cmp COMMAND ${CMAKE_COMMAND} -E compare_files ${GAME_TEST_OBJECTS_FROM}/${rel} ${PROJECT_BINARY_DIR}/${rel})
          list(APPEND both ${GAME_TEST_OBJECTS_FROM}/${rel} ${PROJECT_BINARY_DIR}/${rel})
        endforeach()
        add_custom_command(OUTPUT ${check} ${cmp} COMMAND ${CMAKE_COMMAND} -E touch ${check} DEPENDS ${both}
                           COMMENT "Checking the test units of ${GAME_TEST_OBJECTS_FROM} for test_${mod}" VERBATIM)
        add_executable(${t} ${linked} ${check})
        set_property(TARGET ${t} APPEND PROPERTY LINK_DEPENDS ${check})
        set_target_properties(${t} PROPERTIES LINKER_LANGUAGE CXX)
        if(compiled)
          # Its own files in a library of their own, which the sanitizer tree builds before the other
          # tree's objects are there (no_test_programs).
          add_library(${t}_own OBJECT ${compiled})
          target_link_libraries(${t}_own PRIVATE toolkit game_all GTest::gtest GTest::gmock)
          target_link_libraries(${t} PRIVATE ${t}_own)
          set(compiling ${t}_own)
        else()
          set(compiling)
        endif()
      else()
        add_executable(${t} ${compiled})
        set(compiling ${t})
      endif()
      target_link_libraries(${t} PRIVATE toolkit game_all GTest::gtest GTest::gmock game_test_main)
      foreach(c IN LISTS compiling)
        if(GAME_TEST_UNITY GREATER 1)
          # A type of a unit's file in an unnamed namespace is in an included file, which gcc warns of.
          target_compile_options(${c} PRIVATE -Wno-subobject-linkage)
        endif()
        # The build tree is asked at run time (platform/testing/test_tree.h): one tree's test objects
        # may be linked by the other.
        target_compile_definitions(${c} PRIVATE GAME_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
        # The tests' own code builds at -O1 (a third less compile time than -O2); the game they test
        # keeps its build's level.
        if(CMAKE_BUILD_TYPE MATCHES "^(RelWithDebInfo|Release)$")
          target_compile_options(${c} PRIVATE -O1)
        elseif(GAME_SANITIZE)
          # Under the sanitizers at -O0: every check stays, and the test files, which were half of
          # that build's compile time, build in about half the time.
          target_compile_options(${c} PRIVATE -O0)
        endif()
        # GAME_TEST_PCH (`make test` under CI, whose compiler cache starts empty): GoogleTest and the
        # standard headers precompiled once for every test program, a quarter to a third of a test
        # file's compile. Off elsewhere: a precompiled header differs from clone to clone, so the
        # compiler cache could not give one clone's test objects to another. A tree that links the
        # other's test objects compiles too few files to need one.
        if(GAME_TEST_PCH AND NOT GAME_TEST_OBJECTS_FROM)
          if(pch_from)
            target_precompile_headers(${c} REUSE_FROM ${pch_from})
          else()
            target_precompile_headers(${c} PRIVATE <gtest/gtest.h> <algorithm> <array> <cmath>
                                      <cstdio> <cstdlib> <cstring> <filesystem> <fstream> <functional>
                                      <map> <memory> <set> <sstream> <string> <vector>)
            set(pch_from ${c})
          endif()
        endif()
      endforeach()
      if(GAME_TEST_LAUNCHER)
        # Each test a child forked from the program's server (platform/testing/test_launcher.cpp).
        set_target_properties(${t} PROPERTIES CROSSCOMPILING_EMULATOR $<TARGET_FILE:test_launcher>)
        add_dependencies(${t} test_launcher)
      endif()
      gtest_discover_tests(${t} WORKING_DIRECTORY ${PROJECT_BINARY_DIR} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300)
      game_links_after_disc(${t})
      list(APPEND test_programs ${t})
    endforeach()
    # no_test_programs: the default build but the test programs. A tree that links the other tree's
    # test objects builds it beside the other tree, and its test programs once that tree is built.
    game_targets(${PROJECT_SOURCE_DIR} targets)
    set(rest)
    foreach(x IN LISTS targets)
      get_target_property(type ${x} TYPE)
      get_target_property(aside ${x} EXCLUDE_FROM_ALL)
      if(NOT x IN_LIST test_programs AND NOT type STREQUAL "INTERFACE_LIBRARY" AND NOT aside)
        list(APPEND rest ${x})
      endif()
    endforeach()
    add_custom_target(no_test_programs)
    add_dependencies(no_test_programs ${rest})
  endif()
  if(GAME_BENCH)
    set(all_benches)
    foreach(src IN LISTS GAME_BENCH_SOURCES)
      if(src)
        get_filename_component(stem ${src} NAME_WE)
        get_filename_component(bdir ${src} DIRECTORY)
        get_filename_component(mdir ${bdir} DIRECTORY)
        get_filename_component(mod ${mdir} NAME)
        set(b bench_${mod}_${stem})
        # Built by `make bench` (the target benches), not by every build: no test runs them.
        add_executable(${b} EXCLUDE_FROM_ALL ${src})
        target_link_libraries(${b} PRIVATE toolkit game_all benchmark::benchmark)
        target_compile_definitions(${b} PRIVATE GAME_SOURCE_DIR="${PROJECT_SOURCE_DIR}" GAME_BINARY_DIR="${PROJECT_BINARY_DIR}")
        list(APPEND all_benches ${b})
      endif()
    endforeach()
    add_custom_target(benches DEPENDS ${all_benches})
  endif()
endfunction()
