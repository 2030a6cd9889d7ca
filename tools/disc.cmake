# The sample disc in the build tree: the archives from data/disc/*.list and the load cache files.
set(GAME_DISC_DIR ${CMAKE_BINARY_DIR}/disc)
file(GLOB_RECURSE disc_inputs CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/data/disc/*)
add_custom_command(
  OUTPUT ${GAME_DISC_DIR}/mcb0.bln ${GAME_DISC_DIR}/mcb1.bln
  COMMAND mkdisc ${GAME_DISC_DIR} --src ${PROJECT_SOURCE_DIR}/data/disc
  DEPENDS mkdisc ${disc_inputs} ${PROJECT_SOURCE_DIR}/library/klv_disc.h
  COMMENT "Building the sample disc"
  VERBATIM)
add_custom_target(disc ALL DEPENDS ${GAME_DISC_DIR}/mcb0.bln ${GAME_DISC_DIR}/mcb1.bln)
# Tests run the archive tools too; they come with the disc.
add_dependencies(disc mkarc klvpack)
# `game` is defined after the tools: attach the dependency once the top directory is done.
cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR} CALL add_dependencies game disc)
