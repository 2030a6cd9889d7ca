# The sample disc in the build tree: the archives from data/disc/*.list and the load cache files.
set(GAME_DISC_DIR ${CMAKE_BINARY_DIR}/disc)
set(GAME_DISC_STAMP ${CMAKE_BINARY_DIR}/disc.stamp CACHE INTERNAL "")
# GAME_DISC_FROM names another build tree whose disc this one uses (the sanitizer build takes the
# normal build's: the same tools make the same bytes, and under the sanitizers they run for
# minutes). The tools the tests run are still built here. Its links do not wait for the other tree's
# disc, so that `make test` can build both trees at once; the tests run once both are built.
set(GAME_DISC_FROM "" CACHE PATH "Build tree whose disc and disc_gen this build links to")
if(GAME_DISC_FROM)
  add_custom_command(
    OUTPUT ${GAME_DISC_STAMP}
    COMMAND ln -sfn ${GAME_DISC_FROM}/disc ${CMAKE_BINARY_DIR}/disc
    COMMAND ln -sfn ${GAME_DISC_FROM}/disc_gen ${CMAKE_BINARY_DIR}/disc_gen
    COMMAND ${CMAKE_COMMAND} -E touch ${GAME_DISC_STAMP}
    DEPENDS mkarc klvpack
    COMMENT "Linking the sample disc of ${GAME_DISC_FROM}"
    VERBATIM)
  add_custom_target(disc ALL DEPENDS ${GAME_DISC_STAMP})
  return()
endif()
file(GLOB_RECURSE disc_inputs CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/data/disc/*)
# Files made at build time, listed in the archive lists as "gen:NAME".
set(GAME_DISC_GEN ${CMAKE_BINARY_DIR}/disc_gen)
set(disc_text ${PROJECT_SOURCE_DIR}/data/disc/text)
add_custom_command(
  OUTPUT ${GAME_DISC_GEN}/font0.bin ${GAME_DISC_GEN}/font1.bin ${GAME_DISC_GEN}/rubi.tex ${GAME_DISC_GEN}/rubi.cut
         ${GAME_DISC_GEN}/icon.tex ${GAME_DISC_GEN}/icon.cut ${GAME_DISC_GEN}/mess.bin ${GAME_DISC_GEN}/messex.bin
         ${GAME_DISC_GEN}/sndtbl.bin
  COMMAND ${CMAKE_COMMAND} -E make_directory ${GAME_DISC_GEN}
  COMMAND mkfont ${GAME_DISC_GEN}/font0.bin ${GAME_DISC_GEN}/font1.bin ${GAME_DISC_GEN}/rubi.tex ${GAME_DISC_GEN}/rubi.cut
  COMMAND mkicons ${GAME_DISC_GEN}/icon.tex ${GAME_DISC_GEN}/icon.cut
  COMMAND mkmess ${disc_text}/mess.txt ${GAME_DISC_GEN}/font0.bin ${GAME_DISC_GEN}/mess.bin
  COMMAND mkmess ${disc_text}/messex.txt ${GAME_DISC_GEN}/font0.bin ${GAME_DISC_GEN}/messex.bin
  COMMAND mkcontainer ${PROJECT_SOURCE_DIR}/data/disc/sound/sound_tables.dc ${GAME_DISC_GEN}/sndtbl.bin
  DEPENDS mkfont mkicons mkmess mkcontainer ${disc_text}/mess.txt ${disc_text}/messex.txt ${PROJECT_SOURCE_DIR}/data/disc/sound/sound_tables.dc
  COMMENT "Making the fonts, icons and message tables of the sample disc"
  VERBATIM)
# The master data (mkmaster from data/master/) and the small font (the debug font's glyphs with icons).
set(disc_master ${PROJECT_SOURCE_DIR}/data/master)
file(GLOB disc_master_srcs CONFIGURE_DEPENDS ${disc_master}/*.csv)
add_custom_command(
  OUTPUT ${GAME_DISC_GEN}/dc40015.bin ${GAME_DISC_GEN}/sfont.tex ${GAME_DISC_GEN}/sfont.cut
  COMMAND ${CMAKE_COMMAND} -E make_directory ${GAME_DISC_GEN}
  COMMAND mkmaster ${disc_master} ${GAME_DISC_GEN}
  COMMAND mkdebfont --small ${GAME_DISC_GEN}/sfont.tex ${GAME_DISC_GEN}/sfont.cut
  DEPENDS mkmaster mkdebfont ${disc_master_srcs}
  COMMENT "Making the master data and the small font of the sample disc"
  VERBATIM)
# The texture pages' data: faces, emblems, kits, broadcast bars, goal nets, the now-loading mark,
# the registries and the texture-list table (mkresdata, drawn by code).
add_custom_command(
  OUTPUT ${GAME_DISC_GEN}/dc40075.bin
  COMMAND ${CMAKE_COMMAND} -E make_directory ${GAME_DISC_GEN}
  COMMAND mkresdata ${GAME_DISC_GEN}
  DEPENDS mkresdata
  COMMENT "Making the texture pages' data of the sample disc"
  VERBATIM)
# The texture-list table (the sprite sets) from its source.
add_custom_command(
  OUTPUT ${GAME_DISC_GEN}/dc40105.bin
  COMMAND ${CMAKE_COMMAND} -E make_directory ${GAME_DISC_GEN}
  COMMAND mktexlist ${PROJECT_SOURCE_DIR}/data/disc/texlist.txt ${GAME_DISC_GEN}/dc40105.bin
  DEPENDS mktexlist ${PROJECT_SOURCE_DIR}/data/disc/texlist.txt
  COMMENT "Making the texture-list table of the sample disc"
  VERBATIM)
# Sprite animations from their sources (mkssa): data/sprites/NAME.txt makes gen:NAME.ssa. A process
# per file spent most of its time starting (some 500 of them): one mkssa makes the files of a batch of
# 64 sources, and a changed source makes its batch again. The folder is made here, not by each step
# (ninja makes an output's folder too).
file(MAKE_DIRECTORY ${GAME_DISC_GEN})
file(GLOB disc_sprite_srcs CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/data/sprites/*.txt)
# game_disc_batches(TOOL EXT SIZE SRCS... [ARGS extra...]): one TOOL process makes the files of SIZE
# sources at a time (SRC OUT pairs, then the extra arguments), each source's gen:STEM.EXT; the outputs
# join disc_sprite_outputs.
function(game_disc_batches tool ext size)
  cmake_parse_arguments(PARSE_ARGV 3 b "" "" "ARGS")
  set(outputs ${disc_sprite_outputs})
  set(srcs)
  set(outs)
  set(args)
  set(batch 0)
  list(LENGTH b_UNPARSED_ARGUMENTS count)
  set(i 0)
  foreach(src IN LISTS b_UNPARSED_ARGUMENTS)
    get_filename_component(stem ${src} NAME_WE)
    list(APPEND srcs ${src})
    list(APPEND outs ${GAME_DISC_GEN}/${stem}.${ext})
    list(APPEND args ${src} ${GAME_DISC_GEN}/${stem}.${ext})
    math(EXPR i "${i} + 1")
    list(LENGTH srcs n)
    if(n EQUAL size OR i EQUAL count)
      add_custom_command(
        OUTPUT ${outs}
        COMMAND ${tool} ${args} ${b_ARGS}
        DEPENDS ${tool} ${srcs}
        COMMENT "Making the ${ext} files with ${tool}, batch ${batch}"
        VERBATIM)
      list(APPEND outputs ${outs})
      math(EXPR batch "${batch} + 1")
      set(srcs)
      set(outs)
      set(args)
    endif()
  endforeach()
  set(disc_sprite_outputs ${outputs} PARENT_SCOPE)
endfunction()
set(disc_sprite_outputs)
game_disc_batches(mkssa ssa 64 ${disc_sprite_srcs})
# The front-end screens' animations from their per-screen sources (mkscreen): every "anim NAME"
# of data/screens/SCREEN.txt makes gen:NAME.ssa.
file(GLOB disc_screen_srcs CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/data/screens/*.txt)
foreach(src IN LISTS disc_screen_srcs)
  get_filename_component(stem ${src} NAME_WE)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${src})
  file(STRINGS ${src} anim_lines REGEX "^anim ")
  set(screen_outputs)
  foreach(l IN LISTS anim_lines)
    string(REGEX REPLACE "^anim +([A-Za-z0-9_]+).*" "\\1" anim ${l})
    list(APPEND screen_outputs ${GAME_DISC_GEN}/${anim}.ssa)
  endforeach()
  add_custom_command(
    OUTPUT ${screen_outputs}
    COMMAND mkscreen ${src} ${GAME_DISC_GEN}
    DEPENDS mkscreen ${src}
    COMMENT "Making the animations of the screen ${stem}"
    VERBATIM)
  list(APPEND disc_sprite_outputs ${screen_outputs})
endforeach()
# The caravan's maps from their readable sources (mkcaravan): data/caravan/mapN.txt makes the
# container 40119 + 2N.
foreach(n 1 2 3)
  math(EXPR label "40119 + 2 * ${n}")
  add_custom_command(
    OUTPUT ${GAME_DISC_GEN}/dc${label}.bin
    COMMAND mkcaravan ${PROJECT_SOURCE_DIR}/data/caravan/map${n}.txt ${GAME_DISC_GEN}/dc${label}.bin
    DEPENDS mkcaravan ${PROJECT_SOURCE_DIR}/data/caravan/map${n}.txt
    COMMENT "Making the caravan map ${n}"
    VERBATIM)
  list(APPEND disc_sprite_outputs ${GAME_DISC_GEN}/dc${label}.bin)
endforeach()
add_custom_command(
  OUTPUT ${GAME_DISC_GEN}/dc40127.bin
  COMMAND mkcaravan --items ${PROJECT_SOURCE_DIR}/data/caravan/items.txt ${GAME_DISC_GEN}/dc40127.bin
  DEPENDS mkcaravan ${PROJECT_SOURCE_DIR}/data/caravan/items.txt
  COMMENT "Making the caravan's item-game prizes"
  VERBATIM)
list(APPEND disc_sprite_outputs ${GAME_DISC_GEN}/dc40127.bin)
# Data containers from their readable sources (mkcontainer): data/disc/dc/NAME.dc makes gen:NAME.bin.
file(GLOB disc_dc_srcs CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/data/disc/dc/*.dc)
foreach(src IN LISTS disc_dc_srcs)
  get_filename_component(stem ${src} NAME_WE)
  add_custom_command(
    OUTPUT ${GAME_DISC_GEN}/${stem}.bin
    COMMAND mkcontainer ${src} ${GAME_DISC_GEN}/${stem}.bin
    DEPENDS mkcontainer ${src}
    COMMENT "Making the data container ${stem}"
    VERBATIM)
  list(APPEND disc_sprite_outputs ${GAME_DISC_GEN}/${stem}.bin)
endforeach()
# The tutorial's lectures (mklecture, its texts checked against the font): gen:dc40113.bin.
add_custom_command(
  OUTPUT ${GAME_DISC_GEN}/dc40113.bin
  COMMAND mklecture ${PROJECT_SOURCE_DIR}/data/disc/lecture.txt ${GAME_DISC_GEN}/font0.bin ${GAME_DISC_GEN}/dc40113.bin
  DEPENDS mklecture ${PROJECT_SOURCE_DIR}/data/disc/lecture.txt ${GAME_DISC_GEN}/font0.bin
  COMMENT "Making the tutorial's lectures"
  VERBATIM)
list(APPEND disc_sprite_outputs ${GAME_DISC_GEN}/dc40113.bin)
# The options' password table (mkpassword, through the game's scrambling): gen:password.bin.
add_custom_command(
  OUTPUT ${GAME_DISC_GEN}/password.bin
  COMMAND mkpassword ${PROJECT_SOURCE_DIR}/data/disc/password.txt ${GAME_DISC_GEN}/password.bin
  DEPENDS mkpassword ${PROJECT_SOURCE_DIR}/data/disc/password.txt
  COMMENT "Making the options' password table"
  VERBATIM)
list(APPEND disc_sprite_outputs ${GAME_DISC_GEN}/password.bin)
# The project's own UI pictures from their descriptions (mkart): data/art/NAME.art makes gen:NAME.tex.
# One mkart draws a batch of 32 (some 200 pictures).
file(GLOB disc_art_srcs CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/data/art/*.art)
game_disc_batches(mkart tex 32 ${disc_art_srcs} ARGS --kvtx FF)
# 3D models and animations.
# One model description of data/models/ made into its files by mkmodel; the files join the disc's
# outputs.
function(game_disc_models source comment)
  add_custom_command(
    OUTPUT ${ARGN}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${GAME_DISC_GEN}
    COMMAND mkmodel ${PROJECT_SOURCE_DIR}/data/models/${source} ${GAME_DISC_GEN}
    DEPENDS mkmodel ${PROJECT_SOURCE_DIR}/data/models/${source}
    COMMENT "${comment}"
    VERBATIM)
  set(disc_sprite_outputs ${disc_sprite_outputs} ${ARGN} PARENT_SCOPE)
endfunction()
set(disc_models ${PROJECT_SOURCE_DIR}/data/models/sample.txt)
add_custom_command(
  OUTPUT ${GAME_DISC_GEN}/humanoid.glb ${GAME_DISC_GEN}/ball.glb ${GAME_DISC_GEN}/pitch.glb ${GAME_DISC_GEN}/goal.glb
         ${GAME_DISC_GEN}/stadium.glb ${GAME_DISC_GEN}/face.glb ${GAME_DISC_GEN}/cape.glb ${GAME_DISC_GEN}/map.glb
         ${GAME_DISC_GEN}/map4.glb ${GAME_DISC_GEN}/map7.glb ${GAME_DISC_GEN}/map8.glb ${GAME_DISC_GEN}/map20.glb
  COMMAND ${CMAKE_COMMAND} -E make_directory ${GAME_DISC_GEN}
  COMMAND mkmodel ${disc_models} ${GAME_DISC_GEN}
  DEPENDS mkmodel ${disc_models}
  COMMENT "Making the models of the sample disc"
  VERBATIM)
# The title scene's models (their own description, data/models/title.txt).
game_disc_models(title.txt "Making the title scene's models" ${GAME_DISC_GEN}/title.glb ${GAME_DISC_GEN}/title_node.glb)
# The mini-game character select's stage and markers (data/models/mgcs.txt).
set(disc_mgcs_models ${GAME_DISC_GEN}/mgcs_stage.glb)
foreach(n RANGE 1 5)
  list(APPEND disc_mgcs_models ${GAME_DISC_GEN}/mgcs_marker${n}.glb)
endforeach()
game_disc_models(mgcs.txt "Making the character select's stage" ${disc_mgcs_models})
# The main menu's scene (also the save-slot select's backdrop) and its six icons (data/models/mainmenu.txt).
set(disc_menu_models ${GAME_DISC_GEN}/mainmenu.glb)
foreach(n RANGE 1 6)
  list(APPEND disc_menu_models ${GAME_DISC_GEN}/mm_icon${n}.glb)
endforeach()
game_disc_models(mainmenu.txt "Making the main menu's models" ${disc_menu_models})
# The ending's models: the photo room's set and trophies, the staff roll's path, runners and ground
# (data/models/ending.txt).
set(disc_ending_models)
foreach(n IN ITEMS photo_set trophy ending ending_run ending_map)
  list(APPEND disc_ending_models ${GAME_DISC_GEN}/${n}.glb)
endforeach()
game_disc_models(ending.txt "Making the ending's models" ${disc_ending_models})
# The training's stage with its collision octree and the medals, the openings' scene animations and
# mini-game 5's models (data/models/training.txt).
set(disc_training_more ${GAME_DISC_GEN}/tr_scene.glb ${GAME_DISC_GEN}/tr005_belt.glb ${GAME_DISC_GEN}/tr005_post.glb
    ${GAME_DISC_GEN}/tr005_goal.glb)
foreach(k 0 1 2 3)
  list(APPEND disc_training_more ${GAME_DISC_GEN}/tr005_rope${k}.glb)
endforeach()
# mini-game 3's tree, mini-game 6's cannon and stage 32 with its octree
list(APPEND disc_training_more ${GAME_DISC_GEN}/tr003_tree.glb ${GAME_DISC_GEN}/tr006_cannon.glb
     ${GAME_DISC_GEN}/tr006_stage.glb ${GAME_DISC_GEN}/tr006_stage.oct)
# mini-games 7 and 8: the slope (map 33), the field (map 34) and their models
foreach(n IN ITEMS tr007_slope.glb tr007_slope.oct tr_field.glb tr_field.oct tr007_board.glb tr007_rock.glb
        tr007_stump.glb tr007_snowman.glb tr008_table.glb tr008_bowl.glb tr008_empty.glb tr008_sticks.glb tr008_cup.glb)
  list(APPEND disc_training_more ${GAME_DISC_GEN}/${n})
endforeach()
add_custom_command(
  OUTPUT ${GAME_DISC_GEN}/training.glb ${GAME_DISC_GEN}/medal.glb ${GAME_DISC_GEN}/training.oct ${disc_training_more}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${GAME_DISC_GEN}
  COMMAND mkmodel ${PROJECT_SOURCE_DIR}/data/models/training.txt ${GAME_DISC_GEN}
  COMMAND mkoctree ${PROJECT_SOURCE_DIR}/data/models/training.txt ${GAME_DISC_GEN}
  DEPENDS mkmodel mkoctree ${PROJECT_SOURCE_DIR}/data/models/training.txt
  COMMENT "Making the training's models"
  VERBATIM)
list(APPEND disc_sprite_outputs ${GAME_DISC_GEN}/training.glb ${GAME_DISC_GEN}/medal.glb ${GAME_DISC_GEN}/training.oct
     ${disc_training_more})
# Mini-games 1 and 2's models (data/models/tr001.txt, tr002.txt).
foreach(g 001 002)
  set(disc_tr${g})
  foreach(n IN ITEMS rope0 rope1 rope2 rope3)
    list(APPEND disc_tr${g} ${GAME_DISC_GEN}/tr${g}_${n}.glb)
  endforeach()
endforeach()
list(APPEND disc_tr001 ${GAME_DISC_GEN}/tr001_caravan.glb)
list(APPEND disc_tr002 ${GAME_DISC_GEN}/tr002_frame.glb ${GAME_DISC_GEN}/tr002_base.glb)
foreach(g 001 002)
  game_disc_models(tr${g}.txt "Making mini-game ${g}'s models" ${disc_tr${g}})
endforeach()
# Mini-game 9's prop and items (data/models/tr009.txt).
set(disc_tr009 ${GAME_DISC_GEN}/tr009_prop.glb)
foreach(k RANGE 7)
  list(APPEND disc_tr009 ${GAME_DISC_GEN}/tr009_item${k}.glb)
endforeach()
game_disc_models(tr009.txt "Making mini-game 009's models" ${disc_tr009})
# The club room's maps and objects (data/models/room.txt).
set(disc_room_models)
foreach(n IN ITEMS map22 map23 map24 map25 map26 map27 map28 map29 map30 obj trophy hold tobrin item calendar
        ibox uniform emblem signboard pc food)
  list(APPEND disc_room_models ${GAME_DISC_GEN}/room_${n}.glb)
endforeach()
game_disc_models(room.txt "Making the club room's models" ${disc_room_models})
# The caravan's cell positions, grounds and decoration models (data/models/caravan.txt).
set(disc_caravan_models)
foreach(n IN ITEMS pos bg1 bg2 bg3 bg2b deco point00 point01 point02 point03 point04 point10 obj05 obj04 obj04_gold
               scn1 scn2 scn3)
  list(APPEND disc_caravan_models ${GAME_DISC_GEN}/caravan_${n}.glb)
endforeach()
game_disc_models(caravan.txt "Making the caravan's models" ${disc_caravan_models})
# The players' animation set: the clips on the humanoid's skeleton and the animation-source table
# naming one per number (mkanimtbl from the animation table).
set(disc_anims ${PROJECT_SOURCE_DIR}/data/models/anims.csv)
add_custom_command(
  OUTPUT ${GAME_DISC_GEN}/anims.glb ${GAME_DISC_GEN}/dc40077.bin
  COMMAND ${CMAKE_COMMAND} -E make_directory ${GAME_DISC_GEN}
  COMMAND mkanimtbl ${disc_anims} ${disc_models} ${GAME_DISC_GEN}
  DEPENDS mkanimtbl ${disc_anims} ${disc_models}
  COMMENT "Making the players' animation set of the sample disc"
  VERBATIM)
# The goal cut-scenes: 34 scene files and their list (mkgoalscene from its table).
set(disc_goalscenes ${PROJECT_SOURCE_DIR}/data/goalscene/goal_scenes.csv)
set(disc_goalscene_outputs ${GAME_DISC_GEN}/dc40131.bin)
foreach(n RANGE 1 34)
  if(n LESS 10)
    list(APPEND disc_goalscene_outputs ${GAME_DISC_GEN}/goal0${n}.glb)
  else()
    list(APPEND disc_goalscene_outputs ${GAME_DISC_GEN}/goal${n}.glb)
  endif()
endforeach()
add_custom_command(
  OUTPUT ${disc_goalscene_outputs}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${GAME_DISC_GEN}
  COMMAND mkgoalscene ${disc_goalscenes} ${GAME_DISC_GEN}
  DEPENDS mkgoalscene ${disc_goalscenes}
  COMMENT "Making the goal cut-scenes of the sample disc"
  VERBATIM)
# The stadium's collision octree, from the collision parts of the same descriptions.
add_custom_command(
  OUTPUT ${GAME_DISC_GEN}/stadium.oct
  COMMAND ${CMAKE_COMMAND} -E make_directory ${GAME_DISC_GEN}
  COMMAND mkoctree ${disc_models} ${GAME_DISC_GEN}
  DEPENDS mkoctree ${disc_models}
  COMMENT "Making the stadium octree of the sample disc"
  VERBATIM)
# Effect projects and their texture projects (mkeffect), one pair per effect record.
set(disc_effects match goal player waza training room cup caravan)
set(disc_effect_outputs)
foreach(e IN LISTS disc_effects)
  set(src ${PROJECT_SOURCE_DIR}/data/effects/${e}.efx)
  add_custom_command(
    OUTPUT ${GAME_DISC_GEN}/${e}.eff ${GAME_DISC_GEN}/${e}.eft
    COMMAND ${CMAKE_COMMAND} -E make_directory ${GAME_DISC_GEN}
    COMMAND mkeffect ${src} ${GAME_DISC_GEN}/${e}.eff ${GAME_DISC_GEN}/${e}.eft
    DEPENDS mkeffect ${src}
    COMMENT "Making the effect project ${e}"
    VERBATIM)
  list(APPEND disc_effect_outputs ${GAME_DISC_GEN}/${e}.eff ${GAME_DISC_GEN}/${e}.eft)
endforeach()
# The special-move layout archives (mklayout, format platform/nw4r/lyt/FORMAT.md).
set(disc_layouts waza_cut waza_cut_aw waza_frame)
set(disc_layout_outputs)
foreach(l IN LISTS disc_layouts)
  set(src ${PROJECT_SOURCE_DIR}/data/layouts/${l}.lyt)
  add_custom_command(
    OUTPUT ${GAME_DISC_GEN}/${l}.arc
    COMMAND ${CMAKE_COMMAND} -E make_directory ${GAME_DISC_GEN}
    COMMAND mklayout ${src} ${GAME_DISC_GEN}/${l}.arc
    DEPENDS mklayout ${src}
    COMMENT "Making the layout archive ${l}"
    VERBATIM)
  list(APPEND disc_layout_outputs ${GAME_DISC_GEN}/${l}.arc)
endforeach()
add_custom_command(
  OUTPUT ${GAME_DISC_DIR}/mcb0.bln ${GAME_DISC_DIR}/mcb1.bln
  COMMAND mkdisc ${GAME_DISC_DIR} --src ${PROJECT_SOURCE_DIR}/data/disc --gen ${GAME_DISC_GEN}
  DEPENDS mkdisc ${disc_inputs} ${PROJECT_SOURCE_DIR}/library/klv_disc.h ${GAME_DISC_GEN}/mess.bin ${GAME_DISC_GEN}/icon.tex
          ${GAME_DISC_GEN}/humanoid.glb ${GAME_DISC_GEN}/face.glb ${GAME_DISC_GEN}/dc40015.bin ${GAME_DISC_GEN}/sfont.tex ${disc_effect_outputs}
          ${GAME_DISC_GEN}/dc40075.bin ${GAME_DISC_GEN}/stadium.oct ${GAME_DISC_GEN}/anims.glb ${disc_sprite_outputs} ${GAME_DISC_GEN}/dc40105.bin
          ${disc_goalscene_outputs} ${disc_layout_outputs}
  COMMENT "Building the sample disc"
  VERBATIM)
# The sound archive, synthesised from its list by mksndarc (a loose file at the disc's root).
set(disc_sound_list ${PROJECT_SOURCE_DIR}/data/disc/sound/sounds.txt)
add_custom_command(
  OUTPUT ${GAME_DISC_DIR}/VelkorWii.brsar
  COMMAND ${CMAKE_COMMAND} -E make_directory ${GAME_DISC_DIR}
  COMMAND mksndarc ${disc_sound_list} ${GAME_DISC_DIR}/VelkorWii.brsar
  DEPENDS mksndarc ${disc_sound_list}
  COMMENT "Making the sound archive of the sample disc"
  VERBATIM)
# The HOME button menu's data files, in the overlay's own format (mkhbm).
add_custom_command(
  OUTPUT ${GAME_DISC_DIR}/HomeButton2/homeBtn.arc ${GAME_DISC_DIR}/HomeButton2/config.txt
  COMMAND ${CMAKE_COMMAND} -E make_directory ${GAME_DISC_DIR}/HomeButton2
  COMMAND mkhbm ${GAME_DISC_DIR}/HomeButton2
  DEPENDS mkhbm
  COMMENT "Making the HOME button menu files of the sample disc"
  VERBATIM)
# The strap's boot notice pictures at the disc's root (mkstrap over the two pictures of mkart).
add_custom_command(
  OUTPUT ${GAME_DISC_DIR}/strap.bin
  COMMAND ${CMAKE_COMMAND} -E make_directory ${GAME_DISC_DIR}
  COMMAND mkstrap ${GAME_DISC_DIR}/strap.bin ${GAME_DISC_GEN}/strap1.tex ${GAME_DISC_GEN}/strap2.tex
  DEPENDS mkstrap ${GAME_DISC_GEN}/strap1.tex ${GAME_DISC_GEN}/strap2.tex
  COMMENT "Making the strap pictures of the sample disc"
  VERBATIM)
# The movies under "movie/" (mkmovie): the two opening movies in 4:3 and 16:9, generated pictures
# and tones, two seconds each.
set(disc_movies)
foreach(m IN ITEMS "op_logo;logo;320" "op_logo_w;logo;416" "op_title;title;320" "op_title_w;title;416")
  list(GET m 0 name)
  list(GET m 1 scene)
  list(GET m 2 width)
  add_custom_command(
    OUTPUT ${GAME_DISC_DIR}/movie/${name}.mo
    COMMAND ${CMAKE_COMMAND} -E make_directory ${GAME_DISC_DIR}/movie
    COMMAND mkmovie ${GAME_DISC_DIR}/movie/${name}.mo ${scene} ${width} 240 60 30 2
    DEPENDS mkmovie
    COMMENT "Making the movie ${name}"
    VERBATIM)
  list(APPEND disc_movies ${GAME_DISC_DIR}/movie/${name}.mo)
endforeach()
# The special-move dictionary's top-menu movies: picture variant v of each category (name-table
# entries 2674 + 4 v + category), small and silent, one second each.
foreach(cat IN ITEMS shoot offense defense keeper)
  foreach(v RANGE 3)
    math(EXPR rem "${v} % 2")
    if(rem)
      set(scene logo)
    else()
      set(scene title)
    endif()
    add_custom_command(
      OUTPUT ${GAME_DISC_DIR}/movie/wvd_${cat}${v}.mo
      COMMAND ${CMAKE_COMMAND} -E make_directory ${GAME_DISC_DIR}/movie
      COMMAND mkmovie ${GAME_DISC_DIR}/movie/wvd_${cat}${v}.mo ${scene} 112 80 30 30 0
      DEPENDS mkmovie
      COMMENT "Making the movie wvd_${cat}${v}"
      VERBATIM)
    list(APPEND disc_movies ${GAME_DISC_DIR}/movie/wvd_${cat}${v}.mo)
  endforeach()
endforeach()
# The stamp says the disc is whole; the test programs' and the game's links wait for it (not their
# compiles). Tests run the archive tools too; they come with the disc.
add_custom_command(
  OUTPUT ${GAME_DISC_STAMP}
  COMMAND ${CMAKE_COMMAND} -E touch ${GAME_DISC_STAMP}
  DEPENDS ${disc_movies} ${GAME_DISC_DIR}/strap.bin ${GAME_DISC_DIR}/mcb0.bln ${GAME_DISC_DIR}/mcb1.bln ${GAME_DISC_DIR}/VelkorWii.brsar
          ${GAME_DISC_DIR}/HomeButton2/homeBtn.arc ${GAME_DISC_DIR}/HomeButton2/config.txt mkarc klvpack
  VERBATIM)
add_custom_target(disc ALL DEPENDS ${GAME_DISC_STAMP})
