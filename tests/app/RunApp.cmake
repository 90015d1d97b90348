# Runs the application for one case (APP, CASE) and checks its exit status and output.
cmake_minimum_required(VERSION 3.25)
set(env)
set(args)
set(expected_status 0)
set(expected_output)
set(expected_errors)
set(unexpected_output)
set(unexpected_errors)
if(CASE STREQUAL "version")
  set(args --version)
  set(expected_output "^merchant-app [0-9]+\\.[0-9]+\\.[0-9]+\n$")
elseif(CASE STREQUAL "help")
  set(args --help)
  set(expected_output "^Usage: [^\n]*merchant-app \\[OPTIONS\\] \\[LINK\\]\n.*--settings-dir.*--idiom phone\\|tablet.*--server.*--ca-file.*--status-host.*--tracking-host.*--log-host.*--version")
elseif(CASE STREQUAL "server_value")
  # The server's address is the option's value, not a link: --version still answers.
  set(args --server https://127.0.0.1:9/ --version --headless --run-seconds 0.2)
  set(expected_output "^merchant-app [0-9]+\\.[0-9]+\\.[0-9]+\n$")
elseif(CASE STREQUAL "demo_other_server")
  # --demo after --server's value: the demo runs against that server (nothing listens here).
  # Which data that stand-in serves is not known (it may have been given --data): only where the
  # demo user comes from is said.
  set(args --server https://127.0.0.1:9/ --demo --headless --run-seconds 0.2)
  set(expected_output "demo: marketplace stand-in at https://127.0.0.1:9/ \\(its own process, serving the data it was started with\\); the demo logs in as owner@bluedoor.example, the demo user of [^\n]*data\n.*the demo login of owner@bluedoor.example failed: connection refused; starting logged out.*merchant-app: finished")
  # No stand-in of ours runs: nothing is said of one's output, nor of its data.
  set(unexpected_output "stand-in's own output|the stand-in's data|its own process; the demo data of")
elseif(CASE STREQUAL "demo_server_not_an_address")
  # A --server value that is no address: said so, not taken for a stand-in that failed to start.
  set(args --demo --server foo --headless --run-seconds 0.2)
  set(expected_status 2)
  set(expected_errors "merchant-app: --server foo: not an https address")
  set(unexpected_errors "stand-in did not start")
elseif(CASE STREQUAL "server_not_an_address")
  # Without --demo too: said at the start, not found out when the login fails.
  set(args --server foo --headless --run-seconds 0.2)
  set(expected_status 2)
  set(expected_errors "^merchant-app: --server foo: not an https address \\(https://host:port/\\)\nSee 'merchant-app --help' for the options.\n$")
  set(unexpected_output "started headless")
elseif(CASE STREQUAL "demo_settings_unusable")
  # A settings folder the demo cannot make its own in (a file stands there): said so, not taken
  # for another demo run holding it; the run goes on in a folder of its own.
  file(WRITE ${SCRATCH}/app-settings-in-the-way "not a folder")
  set(env MC_SETTINGS_DIR=${SCRATCH}/app-settings-in-the-way)
  set(args --demo --headless --run-seconds 0.2)
  set(expected_output "demo: the settings folder [^\n]*app-settings-in-the-way/demo cannot be used \\(it cannot be made: [^)]+\\); this one's settings are in .*merchant-app: finished")
  set(unexpected_output "another demo run holds")
elseif(CASE STREQUAL "ca_file_missing")
  # A CA file named and missing is an error in every mode, the demo's too.
  set(args --demo --headless --run-seconds 0.2 --ca-file ${SCRATCH}/no-such-ca.pem)
  set(expected_status 1)
  set(expected_errors "the CA file cannot be used: cannot read the CA file .*no-such-ca.pem")
elseif(CASE STREQUAL "ca_file_folder")
  # A folder given for the CA file is called a folder, not a file without certificates.
  set(args --headless --run-seconds 0.2 --ca-file ${SCRATCH})
  set(expected_status 1)
  set(expected_errors "merchant-app: the CA file cannot be used: the CA file [^\n]+ is a folder, not a certificate file \\(PEM\\)\n")
  set(unexpected_errors "no certificate")
elseif(CASE STREQUAL "settings_unusable")
  # A settings folder that cannot be made: one message that says why, no line of its own for the cause.
  file(WRITE ${SCRATCH}/app-settings-a-file "not a folder")
  set(args --headless --run-seconds 0.2 --settings-dir ${SCRATCH}/app-settings-a-file/settings)
  set(expected_status 1)
  set(expected_errors "merchant-app: the settings folder [^\n]*app-settings-a-file/settings\"? cannot be used \\(it cannot be made: Not a directory\\)\n")
  set(unexpected_errors "Link hand-off")
  set(unexpected_output "Link hand-off")
elseif(CASE STREQUAL "display_unreachable")
  # A display named but not there: said so, and the run goes on headless, never "window open".
  set(env DISPLAY=:4242 WAYLAND_DISPLAY= SDL_VIDEODRIVER=)
  set(args --run-seconds 0.2)
  set(expected_output "merchant-app: the display cannot be opened: the X display .:4242. does not answer; running headless\n.*started headless")
  set(unexpected_output "window open")
elseif(CASE STREQUAL "two_links")
  set(args merchant-companion://merchant/center/deals merchant-companion://merchant/center/payments)
  set(expected_status 2)
  set(expected_errors "only one link may be given")
elseif(CASE STREQUAL "bad_option")
  set(args --no-such-option)
  set(expected_status 2)
  # The reason and where the options are told, not the whole usage: the reason stays on screen.
  set(expected_errors "^merchant-app: unknown option --no-such-option\nSee 'merchant-app --help' for the options.\n$")
elseif(CASE STREQUAL "test_host")
  set(env MC_TEST_HOST=1)
  set(args --headless --run-seconds 0.2)
elseif(CASE STREQUAL "screenshot")
  set(args --demo --headless --run-seconds 1 --screenshot ${SCRATCH}/app-screenshot.png)
  set(expected_output "merchant-app: screenshot written to .*app-screenshot.png\n.*merchant-app: finished")
elseif(CASE STREQUAL "no_display")
  set(env DISPLAY= WAYLAND_DISPLAY= SDL_VIDEODRIVER= MC_TEST_HOST=1)
  set(args --run-seconds 0.2)
  set(expected_output "^merchant-app: no display available; running headless\n")
elseif(CASE STREQUAL "demo")
  # Until the status check's alert shows (not a fixed time, which a loaded machine may not meet).
  set(args --demo --headless --step see:Update --run-seconds 0.2)
  set(expected_output "step: language chosen\n.*step: defaults file loaded\n.*step: country block: not applied\nstep: remote status check: asked\n.*demo: automatic login: restored the stored login.*demo: alert (on screen: \"Update\"|waiting behind a pop-up).*stand-in received GET /mx/v1/mobile/groundcontrol.*merchant-app: finished")
elseif(CASE STREQUAL "demo_signed_out")
  # A first start at the login screen: no country is chosen, so no status check is made, and the
  # log says so instead of naming a check.
  set(args --demo --signed-out --headless --step see:login_email --run-seconds 0.2)
  set(expected_output "demo: nobody is logged in at the start \\(--signed-out\\); the demo user is owner@bluedoor.example\n.*step: country block: not applied\nstep: remote status check: not made, no country is chosen \\(a login asks it\\)\n.*demo: automatic login: no login.*merchant-app: finished")
  set(unexpected_output "stand-in received GET /mx/v1/mobile/groundcontrol|stays for a later start|step: remote status check: asked")
elseif(CASE STREQUAL "demo_signed_out_stored_login")
  # A settings folder holding the login of an earlier demo run: --signed-out starts at the login
  # screen with nobody logged in, sends nothing for that login, and leaves it as it was, also
  # through a failed login typed there, so that a later start without the option restores it.
  set(settings_dir ${CMAKE_CURRENT_BINARY_DIR}/app-${CASE}-settings)
  file(REMOVE_RECURSE ${settings_dir})
  function(run_demo label expected unexpected)
    execute_process(COMMAND ${APP} --settings-dir ${settings_dir} --headless ${ARGN}
      RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE errors
      # As the single runs below: what a loaded 2-CPU machine may take for a few seconds' run.
      TIMEOUT 300)
    if(NOT status STREQUAL "0" OR NOT output MATCHES "${expected}" OR (unexpected AND output MATCHES "${unexpected}"))
      message(FATAL_ERROR "${label}: exit status ${status}\n${output}\n${errors}")
    endif()
    message(STATUS "${label}:\n${output}")
  endfunction()
  run_demo("the demo's login, stored" "logged in as owner@bluedoor.example .*the login is stored for the automatic login" ""
    --demo --run-seconds 0.2)
  # What the stored login holds, as a list of "what=value": its token, name and password, its
  # user and business, and whether the push registrations' record still wants its business
  # registered. (The record's bookkeeping may change under it: a registration still on its way
  # when the first run ended is read as such at the next start.) The token and the password are
  # told by a fingerprint, never shown.
  function(stored_login out)
    file(READ ${settings_dir}/secrets/com.kolvane.merchant.json secrets)
    file(READ ${settings_dir}/com.kolvane.merchant.json defaults)
    set(login "")
    foreach(key kUserTokenStoreKey kUserNameStoreKey kUserPasswordStoreKey)
      string(JSON value ERROR_VARIABLE missing GET "${secrets}" ${key})
      if(missing)
        set(value "(none)")
      elseif(NOT key STREQUAL "kUserNameStoreKey")
        string(SHA256 digest "${value}")
        string(SUBSTRING "${digest}" 0 12 digest)
        set(value "SHA-256 ${digest}...")
      endif()
      list(APPEND login "${key}=${value}")
    endforeach()
    foreach(key kUserIdStoreKey kMerchantIdStoreKey kMerchantUUIDStoreKey)
      string(JSON value ERROR_VARIABLE missing GET "${defaults}" ${key})
      if(missing)
        set(value "(none)")
      endif()
      list(APPEND login "${key}=${value}")
    endforeach()
    string(JSON business ERROR_VARIABLE missing GET "${defaults}" kMerchantUUIDStoreKey)
    string(JSON stored ERROR_VARIABLE missing GET "${secrets}" kPushRegistrationRecordStoreKey)
    set(wanted "none")
    if(NOT missing)
      string(JSON record ERROR_VARIABLE missing GET "${stored}" entries)
    endif()
    if(NOT missing)
      string(JSON count LENGTH "${record}")
      if(count GREATER 0)
        math(EXPR last "${count} - 1")
        foreach(i RANGE ${last})
          string(JSON entry_key MEMBER "${record}" ${i})
          string(JSON merchant ERROR_VARIABLE no_merchant GET "${record}" "${entry_key}" merchantUUID)
          if(merchant STREQUAL business)
            string(JSON wanted GET "${record}" "${entry_key}" wanted)
          endif()
        endforeach()
      endif()
    endif()
    list(APPEND login "push registration wanted=${wanted}")
    set(${out} "${login}" PARENT_SCOPE)
  endfunction()
  # What changed from one stored login to the other, each part before and after.
  function(login_changes before after out)
    set(changes "")
    list(LENGTH before count)
    math(EXPR last "${count} - 1")
    foreach(i RANGE ${last})
      list(GET before ${i} was)
      list(GET after ${i} is)
      if(NOT was STREQUAL is)
        string(REGEX REPLACE "=.*" "" what "${was}")
        string(REGEX REPLACE "^[^=]*=" "" was "${was}")
        string(REGEX REPLACE "^[^=]*=" "" is "${is}")
        string(APPEND changes "\n  ${what}: ${was} before, ${is} after")
      endif()
    endforeach()
    set(${out} "${changes}" PARENT_SCOPE)
  endfunction()
  stored_login(login_before)
  list(JOIN login_before "; " shown)
  if(NOT login_before MATCHES "kUserTokenStoreKey=SHA-256 [^;]+;.*kMerchantUUIDStoreKey=[^(;][^;]*;push registration wanted=registered$")
    message(FATAL_ERROR "the demo's login was not stored whole: ${shown}")
  endif()
  # The stored country lets a start ask the status service when the last check went unanswered
  # (a loaded machine's first run may end before its answer), and the demo data's answer is the
  # "Update" alert over the login screen, before or after the first step looks. A person
  # dismisses it ("Show" would open the browser); so do the steps, whichever comes first. Here the
  # check is left owed, so that the alert comes for certain.
  file(READ ${settings_dir}/com.kolvane.merchant.json defaults)
  string(JSON defaults SET "${defaults}" kAppStatusCheckUnanswered true)
  file(WRITE ${settings_dir}/com.kolvane.merchant.json "${defaults}")
  run_demo("--signed-out"
    "nobody is logged in at the start \\(--signed-out\\)[^\n]*\ndemo: the login stored in the settings folder is not restored: it stays for a later start.*step: remote status check: asked\n.*demo: automatic login: no login.*merchant-app: finished"
    "restored the stored login|stand-in received [A-Z]+ /v2/"
    --demo --signed-out --step maybe:Dismiss --step see:login_email --run-seconds 0.2)
  stored_login(login_after)
  if(NOT login_after STREQUAL login_before)
    login_changes("${login_before}" "${login_after}" changes)
    message(FATAL_ERROR "the --signed-out run changed the stored login:${changes}\n"
      "(its settings folder is left as the run left it: ${settings_dir})")
  endif()
  # A login typed there whose token is issued but whose account has no business fails, and leaves
  # the stored login as it was too.
  run_demo("--signed-out, a failed login"
    "alert on screen: \"\" - This account has no merchant to work for\..*stand-in received GET /v2/merchant_accounts/me.*merchant-app: finished"
    "restored the stored login|logged in as"
    --demo --signed-out --step maybe:Dismiss --step tap:login_email --step type:applicant@newshop.example --step tap:login_password
    --step type:newshop-demo --step "tap:Log in" --step "see:This account has no merchant to work for." --run-seconds 0.2)
  stored_login(login_after)
  if(NOT login_after STREQUAL login_before)
    login_changes("${login_before}" "${login_after}" changes)
    message(FATAL_ERROR "the failed login of the --signed-out run changed the stored login:${changes}\n"
      "(its settings folder is left as the run left it: ${settings_dir})")
  endif()
  # The demo's own login cannot reach this address (nothing listens there): what the automatic
  # login restores is the stored one.
  run_demo("a later start without --signed-out"
    "the demo login of owner@bluedoor.example failed: connection refused.*demo: automatic login: restored the stored login" ""
    --demo --server https://127.0.0.1:9/ --run-seconds 0.2)
  return()
elseif(CASE STREQUAL "demo_kept_block")
  # A settings folder that keeps a required update (and the country) from an earlier run: the
  # demo logs nothing in and sends nothing but the status check, until the answer (the demo data
  # no longer retires this version) lifts the block.
  set(settings_dir ${CMAKE_CURRENT_BINARY_DIR}/app-${CASE}-settings)
  file(REMOVE_RECURSE ${settings_dir})
  file(WRITE ${settings_dir}/com.kolvane.merchant.json
    "{\"kRequiredUpdateBlock\":{\"version\":\"99.0.0\"},\"kCountryStoreKey\":\"US\"}")
  # The kept block's alert shows before the status check is answered, maybe before it is sent:
  # the run ends once no answer is awaited (a screenshot waits for that, bounded), not at a fixed
  # time after the alert.
  set(args --demo --headless --settings-dir ${settings_dir} --step "see:Update" --run-seconds 0.2
    --screenshot ${SCRATCH}/app-demo_kept_block.png)
  set(expected_output "demo: a required update kept from an earlier run holds the application; the demo login is not made.*stand-in received GET /mx/v1/mobile/groundcontrol.*merchant-app: finished")
  set(unexpected_output "logged in as|stand-in received POST /v2/oauth|restored the stored login")
elseif(CASE STREQUAL "demo_tablet")
  # The tablet's split view and its screens are let go at exit after the notification centre
  # they observe: the process must still end cleanly.
  set(args --demo --headless --idiom tablet --run-seconds 1)
  set(expected_output "merchant-app: finished")
elseif(CASE STREQUAL "no_resources")
  set(env MC_RESOURCES=${SCRATCH}/no-such-folder)
  set(args --demo --headless --run-seconds 1)
  set(expected_status 1)
  # With MC_RESOURCES set, that folder is the only place looked at, and the message says so.
  set(expected_errors "cannot find the application's resources: MC_RESOURCES names [^\n]*no-such-folder, which holds no readable Info.plist")
  set(unexpected_errors "looked at")
elseif(CASE STREQUAL "installed")
  # The installed application finds its resources and demo data under the prefix alone.
  # Outside the source tree, so that nothing is found by looking upwards from the executable.
  string(RANDOM LENGTH 10 suffix)
  set(prefix /tmp/mc-installed-${suffix})
  file(REMOVE_RECURSE ${prefix})
  execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix}
    RESULT_VARIABLE install_status OUTPUT_QUIET)
  if(NOT install_status EQUAL 0)
    message(FATAL_ERROR "cmake --install failed: ${install_status}")
  endif()
  # The desktop entry starts the installed executable by its full path: the desktop's PATH
  # rarely holds the prefix's bin folder.
  file(READ ${prefix}/share/applications/merchant-companion.desktop entry)
  if(NOT entry MATCHES "\nExec=${prefix}/bin/merchant-app %u\n")
    message(FATAL_ERROR "the desktop entry does not name ${prefix}/bin/merchant-app:\n${entry}")
  endif()
  set(APP ${prefix}/bin/merchant-app)
  set(args --demo --headless --run-seconds 2)
  set(expected_output "step: defaults file loaded\n.*demo: automatic login: restored the stored login.*merchant-app: finished")
elseif(CASE STREQUAL "binary_info")
  # A binary Info.plist must not make the application run under another identity.
  set(resources ${CMAKE_CURRENT_BINARY_DIR}/app-${CASE}-resources)
  file(REMOVE_RECURSE ${resources})
  file(WRITE ${resources}/Info.plist "bplist00 binary property list")
  set(env MC_RESOURCES=${resources})
  set(args --headless --run-seconds 0.2)
  set(expected_status 1)
  set(expected_errors "information dictionary cannot be read: .*binary property lists are not read")
elseif(CASE STREQUAL "camera_images_missing")
  set(args --headless --run-seconds 0.2 --camera-images ${SCRATCH}/no-pictures-here)
  set(expected_status 1)
  set(expected_errors "no PNG or JPEG pictures in .*no-pictures-here")
elseif(CASE STREQUAL "steps")
  # A person's way to the settings on the tablet: the update alert, the marketplace message, the
  # account button, its menu.
  set(args --demo --headless --idiom tablet --step "maybe:Not now" --step alert:Dismiss --step tap:profile_placeholder --step tap:Settings
    --screenshot ${SCRATCH}/app-steps.png)
  set(expected_output "merchant-app: screenshot written to .*app-steps.png\n.*merchant-app: finished")
elseif(CASE STREQUAL "account_button_tablet")
  # The tablet's picture buttons by the names a screen reader says.
  set(args --demo --headless --idiom tablet --step "maybe:Not now" --step alert:Dismiss --step tap:Account --step tap:Settings
    --step "see:owner@bluedoor.example")
  set(expected_output "merchant-app: finished")
elseif(CASE STREQUAL "help_button_tablet")
  set(args --demo --headless --idiom tablet --step "maybe:Not now" --step alert:Dismiss --step tap:Help --step "see:Contact support")
  set(expected_output "merchant-app: finished")
elseif(CASE STREQUAL "step_unreachable")
  set(args --demo --headless --step "maybe:Not now" --step alert:Dismiss --step "tap:No such control" --screenshot ${SCRATCH}/app-unreachable.png)
  set(expected_status 3)
  set(expected_errors "step 3 \\(tap:No such control\\): nothing on screen shows \"No such control\"")
elseif(CASE STREQUAL "bad_step")
  set(args --headless --step "jump:somewhere")
  set(expected_status 2)
  set(expected_errors "a step is tap:TEXT")
elseif(CASE STREQUAL "quit")
  # The quit leaves nothing behind but what it must: the start counted in the saved settings, the
  # link socket removed, everything printed.
  set(settings_dir ${CMAKE_CURRENT_BINARY_DIR}/app-${CASE}-settings)
  file(REMOVE_RECURSE ${settings_dir})
  set(args --headless --run-seconds 0.2)
  set(expected_output "started headless.*merchant-app: finished\n$")
  set(check_stored "\"fisrtInstallKeyForUserDefaults_v1.0\":1[,}]")
  set(check_no_socket ${settings_dir}/merchant-app.socket)
elseif(CASE STREQUAL "module_launcher")
  if(DEVELOPER_TOOLS)
    # The place is switched from the developers' module launcher: its place list, one place.
    set(settings_dir ${SCRATCH}/app-module_launcher-place)
    file(REMOVE_RECURSE ${settings_dir})
    set(args --demo --headless --idiom tablet --settings-dir ${settings_dir} --module-launcher --step "maybe:Not now" --step alert:Dismiss --step "tap:Place Selector"
      --step "tap:Blue Door Bakery, Main Street" --run-seconds 0.5)
    set(expected_output "stand-in received GET /v2/merchants/[^/]+/places.*merchant-app: finished")
    set(check_stored "\"kPlaceIdStoreKey\":\"bd-place-1\"")
  else()
    set(args --headless --module-launcher)
    set(expected_status 2)
    set(expected_errors "--module-launcher needs a developer build")
  endif()
elseif(CASE STREQUAL "hostile_start_files")
  # A pipe nobody writes, a link to an endless device and a 300 MB file (sparse) in the place of
  # each file read at start (the settings, the secret store, the push device token), each kind in
  # each place over three runs: every start ends in time with the file refused.
  set(settings_dir ${CMAKE_CURRENT_BINARY_DIR}/app-${CASE}-settings)
  set(places com.kolvane.merchant.json secrets/com.kolvane.merchant.json push-device-token)
  set(kinds pipe device huge)
  foreach(round RANGE 2)
    file(REMOVE_RECURSE ${settings_dir})
    file(MAKE_DIRECTORY ${settings_dir}/secrets)
    foreach(place_index RANGE 2)
      list(GET places ${place_index} place)
      math(EXPR kind_index "(${place_index} + ${round}) % 3")
      list(GET kinds ${kind_index} kind)
      set(path ${settings_dir}/${place})
      if(kind STREQUAL "pipe")
        execute_process(COMMAND mkfifo ${path} RESULT_VARIABLE made)
      elseif(kind STREQUAL "device")
        file(CREATE_LINK /dev/zero ${path} RESULT made SYMBOLIC)
      else()
        file(WRITE ${path} "{")
        execute_process(COMMAND truncate -s 300M ${path} RESULT_VARIABLE made)
      endif()
      if(NOT made EQUAL 0)
        message(FATAL_ERROR "cannot make the ${kind} at ${path}: ${made}")
      endif()
    endforeach()
    # The run's CPU seconds (user and system), which bash's `times` gives for its children; in the C
    # locale, whose decimal point the pattern below reads (German gives "0m0,260s").
    set(cpu_file ${CMAKE_CURRENT_BINARY_DIR}/app-${CASE}-cpu.txt)
    file(REMOVE ${cpu_file})
    string(TIMESTAMP started "%s")
    execute_process(
      COMMAND bash -c "\"$@\"; status=$?; LC_ALL=C times >\"${cpu_file}\"; exit $status" run-app
              ${APP} --settings-dir ${settings_dir} --demo --headless --run-seconds 0.5
      RESULT_VARIABLE status
      OUTPUT_VARIABLE output
      ERROR_VARIABLE errors
      # Far more than a loaded 2-CPU machine takes for a start that takes a second on a quiet one
      # (three of them within the test's own bound); a start that waits on the pipe waits for ever.
      TIMEOUT 180)
    string(TIMESTAMP ended "%s")
    math(EXPR seconds "${ended} - ${started}")
    if(NOT status STREQUAL "0" OR NOT output MATCHES "merchant-app: finished")
      message(FATAL_ERROR "round ${round}: exit status ${status} after ${seconds} s\n${output}\n${errors}")
    endif()
    # What the run printed says each refusal.
    set(all "${output}\n${errors}")
    foreach(expected "the settings file .* cannot be read \\(.*(not a regular file|larger than)"
                     "the secret store .* cannot be read"
                     "the device token file is refused")
      if(NOT all MATCHES "${expected}")
        message(FATAL_ERROR "round ${round}: nothing says \"${expected}\"\n${all}")
      endif()
    endforeach()
    # A file read whole, or read on for ever, costs CPU seconds, which a busy machine does not
    # make many more of (its wall time it does). Generous: a start takes under one; read whole,
    # minutes.
    file(STRINGS ${cpu_file} cpu_lines)
    list(GET cpu_lines 1 children)
    if(NOT children MATCHES "^([0-9]+)m([0-9]+)\\.[0-9]+s ([0-9]+)m([0-9]+)\\.[0-9]+s$")
      message(FATAL_ERROR "round ${round}: no CPU time in \"${children}\"")
    endif()
    math(EXPR cpu "${CMAKE_MATCH_1} * 60 + ${CMAKE_MATCH_2} + ${CMAKE_MATCH_3} * 60 + ${CMAKE_MATCH_4}")
    if(cpu GREATER 15)
      message(FATAL_ERROR "round ${round}: the run took ${cpu} CPU seconds (${seconds} s)")
    endif()
    message(STATUS "round ${round}: ended in ${seconds} s, ${cpu} CPU seconds")
  endforeach()
  return()
else()
  message(FATAL_ERROR "unknown case ${CASE}")
endif()

execute_process(
  COMMAND ${CMAKE_COMMAND} -E env MC_SETTINGS_DIR=${CMAKE_CURRENT_BINARY_DIR}/app-${CASE}-settings ${env} ${APP} ${args}
  RESULT_VARIABLE status
  OUTPUT_VARIABLE output
  ERROR_VARIABLE errors
  # What a loaded 2-CPU machine may take for a run of a few seconds on a quiet one: its steps'
  # patience and a screenshot's wait for the screen at rest (up to a minute) included.
  TIMEOUT 300)
if(NOT status STREQUAL "${expected_status}")
  message(FATAL_ERROR "exit status ${status}, expected ${expected_status}\n${output}\n${errors}")
endif()
if(expected_errors AND NOT errors MATCHES "${expected_errors}")
  message(FATAL_ERROR "unexpected errors:\n${errors}")
endif()
if(unexpected_errors AND errors MATCHES "${unexpected_errors}")
  message(FATAL_ERROR "printed \"${unexpected_errors}\":\n${errors}")
endif()
if(expected_output AND NOT output MATCHES "${expected_output}")
  message(FATAL_ERROR "unexpected output:\n${output}\n${errors}")
endif()
if(unexpected_output AND output MATCHES "${unexpected_output}")
  message(FATAL_ERROR "printed \"${unexpected_output}\":\n${output}\n${errors}")
endif()
if(check_stored)
  file(GLOB defaults ${settings_dir}/*.json)
  file(READ "${defaults}" stored)
  if(NOT stored MATCHES "${check_stored}")
    message(FATAL_ERROR "the settings file lacks ${check_stored}:\n${stored}")
  endif()
endif()
if(check_no_socket AND EXISTS ${check_no_socket})
  message(FATAL_ERROR "the quit left ${check_no_socket} behind")
endif()
if(CASE STREQUAL "installed")
  file(REMOVE_RECURSE ${prefix})
endif()
message(STATUS "${output}")
