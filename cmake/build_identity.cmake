# Writes the version and the source revision into a source file, rewriting it only when
# they changed:
#   cmake -DGIT=... -DSOURCE_DIR=... -DVERSION=... -DOUT=... -P build_identity.cmake
# The revision is the commit's abbreviated hash, with "-modified" when tracked files differ
# from it; "unknown" where the sources are not a git checkout (a source archive).
set(revision "unknown")
if(GIT AND EXISTS ${SOURCE_DIR}/.git)
  execute_process(COMMAND ${GIT} -C ${SOURCE_DIR} rev-parse --short=12 HEAD
                  OUTPUT_VARIABLE hash OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE failed ERROR_QUIET)
  if(NOT failed AND hash MATCHES "^[0-9a-f]+$")
    set(revision "git ${hash}")
    execute_process(COMMAND ${GIT} -C ${SOURCE_DIR} status --porcelain --untracked-files=no
                    OUTPUT_VARIABLE changes RESULT_VARIABLE failed ERROR_QUIET)
    if(NOT failed AND NOT changes STREQUAL "")
      string(APPEND revision "-modified")
    endif()
  endif()
endif()
set(text "// Generated at build time: the version and the source revision of this build.
namespace cam {
extern const char kVersion[];
extern const char kSourceRevision[];
const char kVersion[] = \"${VERSION}\";
const char kSourceRevision[] = \"${revision}\";
}  // namespace cam
")
if(EXISTS ${OUT})
  file(READ ${OUT} old)
endif()
if(NOT "${old}" STREQUAL "${text}")
  file(WRITE ${OUT} "${text}")
endif()
