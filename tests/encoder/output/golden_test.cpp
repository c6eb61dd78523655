// Whole runs on the bundled samples: every file written must have the SHA-256
// digest worked out independently for the same picture and options, whatever
// number of threads optimises the blocks.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <ostream>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "test_support.h"

namespace {

namespace fs = std::filesystem;

using testfiles::Digest;

// Runs the encoder as a separate program on real pictures and compares everything it produces with
// recorded results. Each row of kCases is combined with each entry of kThreadCounts, and every
// pair becomes one test with its own temporary folder. The test copies the picture in, builds the
// command line, then checks the exit code, the reported total, the standard output and each
// written file, and last that the folder holds nothing else. The expected values belong to the
// case alone, so all thread setups must give identical bytes, and no run is compared with another.
struct GoldenCase {
    // Also the first half of the test's name, so it must be unique in the table and hold only
    // letters, digits and underscores. The names in files are spelt from it, so renaming a case
    // means changing those as well, and the digests of files that carry the name.
    const char* name;     // the picture is copied as name.bmp: names enter the headers
    // Bundled picture to encode, looked up through testsupport::sample. The run works on a copy,
    // so several cases can use the same one.
    const char* sample;
    // Start of the command line. The thread option and then the picture's name are appended to it.
    const char* options;
    // Compared as text and not as a number, so the decimals count: "30712.02" would not match a
    // report of "30712.02000000".
    const char* total;    // bestdistancemoyenneall of the run report
    // One digest serves all thread setups, so the standard output may not vary with the number of
    // threads. m4_bitmap_only and prg1_viewer have the same digest here although their names and
    // options differ.
    const char* out;      // digest of the standard output, its times masked (testsupport::mask_times)
    // Must be the complete list of files the run writes, since a file found in the folder but not
    // listed fails the test. The input pictures are left out because the test adds them itself.
    std::vector<Digest> files;
    // Null means the picture is encoded alone. It stands last and has a default so that rows
    // without a companion can simply omit it; only bis_companion sets it.
    const char* companion = nullptr;  // sample copied as name_bis.bmp beside the picture
};

// GoogleTest prints the parameters of a failing test with this operator; without it the struct
// would appear as a dump of its raw bytes.
std::ostream& operator<<(std::ostream& out, const GoldenCase& c) { return out << c.name; }

// The file lists follow the options: the rows with --preview=1 have _preview.bmp files, those with
// --pixpal add an F2.tVR and two more previews, and those with --prg add a .PRG. A new row needs
// its list drawn up the same way, for example two files for m4_bitmap_only, which has none of
// these options, and seven for pp3_pairs.
const std::vector<GoldenCase> kCases = {
    {"m0_default", "chelsea.bmp", "-3 --preview=1", "30712.02000000",
     "1ec05ee720be40d3de33361beaf6b61196b5503f81c90222e5104b6864d231ea",
     {
         {"Fm0_default.TVR", "f4c49f41826f85a6a2181d1c9c652bb94ba1bb7e8ae21fab0a94fcbd54775898"},
         {"Fm0_default_preview.bmp", "790f4a04f616bb0d9d38cdaf6ea3ddb22e08dc4f201df04dafae8e444ddd18c4"},
         {"m0_default.TVR", "d95f4d5bf7c2e328672f0b9e8dba9e29a9ada54e142557c6aaab27fe30a0e45e"},
         {"m0_default_preview.bmp", "6e4ce06982d89ba4cbc1ba71d2955568f33ef638b5fe93b2d3f0dcfc830583c7"},
     }},
    {"m1_shift9", "chelsea.bmp", "-1 --mode=1 --shiftpixels=9 --preview=1", "27560.81500000",
     "983581ce36508373ee9b20beb2962b0d9a65956d3cbbf63f98a15d69938a2293",
     {
         {"Fm1_shift9.TVR", "880b8010ea8bd2e623663ef2b585d48783dc3eeab01b6d644944bcd9c81c47f5"},
         {"Fm1_shift9_preview.bmp", "d894d9f32b1a7a38fb7e0a6cbb97b5f7d01388c663c0ecd7929a028eb473cb17"},
         {"m1_shift9.TVR", "99f9e07805bb6255b0f71c89983782f9b2be41c953748d308ccd93261555446f"},
         {"m1_shift9_preview.bmp", "d33995d32f7036b27965a5bab655dc19b1462a911734f4698b4568e5884c9d69"},
     }},
    {"m2_b3_atkinson", "chelsea.bmp", "-1 --mode=2 --blockoflines=3 --ed=3 --preview=1", "32548.12000000",
     "323f94b7c187ebdde1763e354a8d3d7415c204e02e7e6a3f15df6ad01d3be579",
     {
         {"Fm2_b3_atkinson.TVR", "1582b693a2eee25377bfba5ba0fb4ed4eb1f55d1e903e4a640f746c07c3b10c9"},
         {"Fm2_b3_atkinson_preview.bmp", "5feaf6ebfb2566219000484000e2dfc86b30aa713f62b1baa71eae7b1fad8b74"},
         {"m2_b3_atkinson.TVR", "bcc48735743196880085d8532a6375f67c6363033ca5ba6c30066be4b602933a"},
         {"m2_b3_atkinson_preview.bmp", "3ed49254a066cc217b23a34e88cd41a138d112889723553c9d82a0682a9686c9"},
     }},
    {"m3_overscan_shift7", "coffee_overscan.bmp", "-1 --mode=3 --shiftpixels=7 --preview=1", "46856.05240175",
     "cb71d9f0470b4cbdf6d78f28e78df87129cfa0401fa0fc2c986440256872a5d2",
     {
         {"Fm3_overscan_shift7.TVR", "bdafd67be5ce3ab72908ca3367eb1afcd2c3d128765c98b7f764e8d424915581"},
         {"Fm3_overscan_shift7_preview.bmp", "c49e5d52deb62bc2cc36a25bfb57d22fe75cf43ff6c1aea71ce9fab30662a1f9"},
         {"m3_overscan_shift7.TVR", "2c4034e63218a57288cb65001af49a0aafce008030e0d3aacaa8a13c8fa3581d"},
         {"m3_overscan_shift7_preview.bmp", "b1dc577e2f66c87c4750b04ad865d0b9f118c952c19044967d767e76fcc82e4d"},
     }},
    {"m4_bitmap_only", "chelsea.bmp", "-1 --mode=4", "30749.42000000",
     "706ee3d6ca946062b412581d964be5e32e4bb8e55feeba18147fec474ff78339",
     {
         {"Fm4_bitmap_only.TVR", "b968452c9d1415d43b95b6da002d7d4d1692d126b7c7e2b409b9cc3d63aafacb"},
         {"m4_bitmap_only.TVR", "0acd54c5b5b012b24c5f9db7d8f380c016b2b7c7be81fc37cf5c08d0b06455e6"},
     }},
    {"pp3_pairs", "coffee.bmp", "-1 --pixpal=3 --preview=1", "121366.67500000",
     "4ade8db79787a20b89a48248053a12bfce97e7f38fca4559692c54fbb22ba8dd",
     {
         {"Fpp3_pairs.TVR", "6ff297e27441a8a4a6b5665dee3c476653d39ee9e51ec77061df8c64d59e7f19"},
         {"Fpp3_pairs_preview.bmp", "2a6c567d141b02f371df8314330d371d6946f5d2ea7bce03ee8ca05db9d152f1"},
         {"pp3_pairs.TVR", "5720cfef43beb5983b82b7dc872caedcd9063b50ec0791608902be4f6260cfd3"},
         {"pp3_pairsF2.tVR", "b73bb86c701f5e8c49aaba24eb2e74078f9cbf73d4ff9331e00a9774e681e859"},
         {"pp3_pairs_preview.bmp", "c26a7dbc3791ed54426ab3514831996a2e780d7cccdfb208f9654e5ab0a164f9"},
         {"pp3_pairs_preview2.bmp", "4e57c21dee54fdf8597b8d2791d9c9f39dcc953d07c3e33976dca1a180318d32"},
         {"pp3_pairs_previewF2.bmp", "5b80fac008562b9cff354b2d2e1d5250af766bf9d41b9c9849f43ae317062fff"},
     }},
    {"d5_sierra", "coffee.bmp", "-1 --dith=5 --ed=2 --preview=1", "37413.11000000",
     "91c6902c5a289f7b02ad4390f1be52340d23b9375c58b6dcb5b6517e89539643",
     {
         {"Fd5_sierra.TVR", "7951cc60cbe5bbddc95df209cf3317fe722b4e3d30eece3beb14f03b431a6e05"},
         {"Fd5_sierra_preview.bmp", "49dab580154fde0fd60cbec88f53e08ee1c6a4c006409e9442455d0b5dcabca5"},
         {"d5_sierra.TVR", "51b853cc423d9bb944babf14fb14d43110df8e6d42536adae4a5ede22bc7589c"},
         {"d5_sierra_preview.bmp", "fe997845da56ad816e8b4892ba985c7d71c5c50da7437eb749ca6d75e08acdd6"},
     }},
    {"pp2_d2", "coffee.bmp", "-1 --pixpal=2 --dith=2 --preview=1", "51304289.42500000",
     "59933c585c2bb93dbaac546eb400ad5f45093c0bac381fbad957c6776694615a",
     {
         {"Fpp2_d2.TVR", "41b4c33a9631828c485dbff11356b27f7e7ea3bedf7cd70663b66d7add0309b2"},
         {"Fpp2_d2_preview.bmp", "a716651a03b14ec1d42e51639f11e35ab7f25d1fd0da8fccce0b26b174e4c35f"},
         {"pp2_d2.TVR", "bad0923f7ad895d9362451c758bfa5dfcaa55a134ff62c8230dfd4e8b0b09c34"},
         {"pp2_d2F2.tVR", "0c92bddb4e96f3ea9ec9f0f64a668255a6c15527ac09f6f119cafde60c7c4a39"},
         {"pp2_d2_preview.bmp", "927f033bfdb7df2d4d8cf9be2127e7270e7b33c054c4c53ad172094756ef9c0d"},
         {"pp2_d2_preview2.bmp", "a716651a03b14ec1d42e51639f11e35ab7f25d1fd0da8fccce0b26b174e4c35f"},
         {"pp2_d2_previewF2.bmp", "a716651a03b14ec1d42e51639f11e35ab7f25d1fd0da8fccce0b26b174e4c35f"},
     }},
    {"d1_b2", "chelsea.bmp", "-0 --dith=1 --blockoflines=2 --ed=0 --preview=1", "50595137.52000000",
     "6bc5d5a8461656f5377c5e865cac471558df27a33fbea522894639366c41c1db",
     {
         {"Fd1_b2.TVR", "459d9dbd881108f729a4866c3e43876f0ce6d92a754c7b959b415b2db4fbce75"},
         {"Fd1_b2_preview.bmp", "c6a32442e1f7dafde822c0e3de1247ddeef35cc230ae56420b096e0a6046f98e"},
         {"d1_b2.TVR", "a9774b584a69197ec562eedb2a5448a7dcc0ced4ec61bf29683317e2ec6f6df3"},
         {"d1_b2_preview.bmp", "117641d6900cecaaadec32cca60f3564ca13ae192a674a5de0f0a91c79039956"},
     }},
    {"prg1_viewer", "chelsea.bmp", "-1 --prg=1", "30749.42000000",
     "706ee3d6ca946062b412581d964be5e32e4bb8e55feeba18147fec474ff78339",
     {
         {"Fprg1_viewer.TVR", "cc6a8f204f58fb3ed6d83ea3d399b3a45fdcda7f1d4ea053b3f1d7d5a0a2f41a"},
         {"prg1_viewer.PRG", "63365354790bd9b67b5cd2283af5d4a6751f08a09b6147b8d0436bdc346e9444"},
         {"prg1_viewer.TVR", "4ffe6001ba078d1dc03b0100fdb76333061fc6d7442ce9133b250cbff7dcddae"},
     }},
    {"prg2_viewer_m2", "coffee.bmp", "-1 --mode=2 --prg=2", "34969.49500000",
     "8ee63b60c7fae619b34da32d7a653bc67c68bdf7802e0ebd60d0df66ab0d5fcd",
     {
         {"Fprg2_viewer_m2.TVR", "e563f403b60b0e3f452391b7a616b66c8ed152fc1ba7d6c1ef77bf5e7a3625da"},
         {"prg2_viewer_m2.PRG", "d4df48036d346d0101cd3f2f316b5f7a7d30fe2e0ad60d0ae1ddd7eddb10c9f9"},
         {"prg2_viewer_m2.TVR", "48230dc5b50c479b4d187b0ae31b6168084d13138eb195a066c74324c534d1eb"},
     }},
    {"bis_companion", "chelsea.bmp", "-1 --preview=1", "47371798.96500000",
     "af04051c51f3a3484bc35be39f801f825cebda780f74d4fe6843f71572031fed",
     {
         {"Fbis_companion.TVR", "4bd24c51cea98ca2cad1a1215ba7c99e103f0208ad2de2921f1d46334ddfec30"},
         {"Fbis_companion_preview.bmp", "6adfe5a01fd9b02d3ddcff3cbfd9b4bc1a20c1f68b26cd5a860c567a94bb052b"},
         {"bis_companion.TVR", "67d897691df561c3e5e5b0118545c5a003864b8ac8ef1e6b2902ad96ed79a5d7"},
         {"bis_companion_preview.bmp", "5b3dfccdff5f604ba0f5991a7c7e46b8f92aa888f1ec5dd5b574a0ecb73a3338"},
     },
     "coffee.bmp"},
    {"d3_sierra15", "coffee.bmp", "-1 --dith=3 --preview=1", "36351.91000000",
     "218cd5704a908c250610fb93f89ce40b0ebb3fb4ebb222b53b0b61975c4cdec3",
     {
         {"Fd3_sierra15.TVR", "bd78f6681f19fcd19716dcd1aea4284bf7de2d94d16d174b84eadbaf0b53f733"},
         {"Fd3_sierra15_preview.bmp", "05418c0a01e7ef80a8cda013cc1e08d155779a016a46b0d908e82f922fd19449"},
         {"d3_sierra15.TVR", "319063c4aa9cf8f6b8d29b6816a9e3334372cf26c85373bcc1d1c44ebbc07601"},
         {"d3_sierra15_preview.bmp", "ff387f79af60c97c8b31c3f97526a39ec4d15ca27f8d40853d269cdc4e496770"},
     }},
    {"d4_sierra12", "chelsea.bmp", "-1 --dith=4 --preview=1", "13011.81500000",
     "bbdb67b8425660182fa1b4e291333b6d29f9483aec664ff74a8c11ca1d67997d",
     {
         {"Fd4_sierra12.TVR", "08939a3bc1eab07d11f6382b37d8852c83df1f9665573b49495116a940df4293"},
         {"Fd4_sierra12_preview.bmp", "1b5ee81d670d70fde45462b04cd0ec4c451592f686735bf26465e73507f28fc8"},
         {"d4_sierra12.TVR", "e1ca83c242a65cb7aa7455aec6d1f280ef2f17afba7d7254c18dcfe72e92c419"},
         {"d4_sierra12_preview.bmp", "4c00a06b602f603e155b5dce70c4763ce61285866b4794803564083f1ae25771"},
     }},
    {"b4_lines", "chelsea.bmp", "-1 --blockoflines=4 --preview=1", "33127.17500000",
     "0a40385e060f18d5e1f91b5d1696a9c2ce38efd53dec549652ca2160c919f034",
     {
         {"Fb4_lines.TVR", "8ee51dd25558dd42158379c82baff595ca39e7419a01f9103ef049a324aaf50f"},
         {"Fb4_lines_preview.bmp", "d704a343b132fa961c55ab5f5adb573ab43bb204e2b0050959c7752c61bc4737"},
         {"b4_lines.TVR", "891dbcc5355ddc7295cddb65d3c5e85d74b1adccf2363253198a028b20115276"},
         {"b4_lines_preview.bmp", "4275449362b37df8dd7f9a8cf67d8d97c98c91292f2739b8c8a239f10cda5dc1"},
     }},
    {"b5_pairs", "coffee.bmp", "-1 --blockoflines=5 --pixpal=3 --preview=1", "210364.24000000",
     "9da6c973c03f425d8998c26d808f73888c77b410d53bbb0c2715f17a40424209",
     {
         {"Fb5_pairs.TVR", "fefc3edbb68a3551be5fe6257d19e4d3fe8edb5f7ec06489416dd09c2ff0011a"},
         {"Fb5_pairs_preview.bmp", "4b33e81afa4ac8fedf1e08fc42ea84d12c64f5be21f05ac8f3f9aeeb4eedf023"},
         {"b5_pairs.TVR", "8208fbcd3fbb9f645b236dc2bc342f59c01e2dac2e86ee39dc70397512f064c6"},
         {"b5_pairsF2.tVR", "c2965dcb0c33ee177a57468e9b886bd92da6e96b5e037aaef1b7e875ffed66e8"},
         {"b5_pairs_preview.bmp", "dbfd7c623ea0d71a12f64cb240ef48b22ce0273399f89782b1f5552ad1d12f4d"},
         {"b5_pairs_preview2.bmp", "b13b66f2040d11185694288b74c5102274e2853f3f39f0a0512f5f1635b901b7"},
         {"b5_pairs_previewF2.bmp", "408f2fedb29a522df7730ae0f8d497f31386d49d66e2ed14d4c57573fb3c078b"},
     }},
    {"b6_mode2", "chelsea.bmp", "-1 --blockoflines=6 --mode=2 --preview=1", "33820.31500000",
     "a44102674f4d8eab7f703de0605c808ed8c4216128dde50b2bd06bffcd1d8e4f",
     {
         {"Fb6_mode2.TVR", "83be36e3c56c256054705d1db54b0a20ac71d4b1ab8264bafdf97566e51d6a8d"},
         {"Fb6_mode2_preview.bmp", "82a8c4ec91713115aed804a32e8d50219e0528f35cfa17ff9125c1104691e6eb"},
         {"b6_mode2.TVR", "74492aa17c49bc5821b6e3c98775485e620d33645bb49fdc59123165bd71c737"},
         {"b6_mode2_preview.bmp", "67be9b65e7b45c6ec12f7b6b4024063bfc65c53bc3139196b73a16e1bf011b06"},
     }},
    {"v_verbose", "chelsea.bmp", "-0 --verbose=1 --refine=1", "83040.33500000",
     "73f986307477f1b32af7c139b83b2f3dbad7ccacfcd9289ecd39fe82234cf75f",
     {
         {"Fv_verbose.TVR", "b2a14a0eb1b2facf54fd140449af46cc589b1c8b291ba5d4c911a123d143f291"},
         {"v_verbose.TVR", "8bd709e3c97c49d86cdb9198d1e555004c6fcdcb66e3ab474cb14cd5934fa45c"},
     }},
    // The refinement levels go beyond the independently worked-out runs: these
    // digests are the encoder's own, recorded when the levels were last changed.
    {"r1_m0", "chelsea.bmp", "-1 --refine=1 --preview=1", "83013.56000000",
     "8885c9230b457ac6c289000bce490d04403930877c527886a577dfe78a5f18f6",
     {
         {"Fr1_m0.TVR", "5b897ff76e744aa2b75de0fa6adfe35dab5022782b9b05769ef4202b1d12acca"},
         {"Fr1_m0_preview.bmp", "204e279d92668173e4c1721341bdf5e99d62a5644ea0a7fc7744499e12edce62"},
         {"r1_m0.TVR", "5f21d3247e2c34a6731491e69b272d32ea81c9677aea736da82b63c02d797808"},
         {"r1_m0_preview.bmp", "44995f4385b0579549dc8e293316afdacc42021696e47de62b4f0e0dab90f124"},
     }},
    {"r2_m2_b3_d4", "coffee.bmp", "-1 --mode=2 --blockoflines=3 --dith=4 --refine=2 --preview=1", "77269.93000000",
     "cc3d41c927e10723bab1738129a0e6ffe66f2e89481380cf965d9a85b64de07d",
     {
         {"Fr2_m2_b3_d4.TVR", "6a391381335db941f0a6fc6612a4064efc172df692be17c5d9e2cf7b54269aa5"},
         {"Fr2_m2_b3_d4_preview.bmp", "4d011da55257e4e8599d273218cd92db75af91be95c5b7cefb0f00fd0ed0750d"},
         {"r2_m2_b3_d4.TVR", "4954c15075dd2e20820f05135c230d916b3f119dee1b68fe4a41dd644d3fcf9b"},
         {"r2_m2_b3_d4_preview.bmp", "9d47dbb2d860c2552d11ac48b5f3a3038b8e617caba9856b145f8b407bab9f96"},
     }},
    {"r3_m3_d1_sierra", "coffee_overscan.bmp", "-1 --mode=3 --dith=1 --ed=2 --refine=3 --preview=1", "78488.10917031",
     "26859d38101b60098f8b56dbc212e9a551ca5f0b7cbcfd030c9149d2ebff6cd0",
     {
         {"Fr3_m3_d1_sierra.TVR", "6dfff4e9cb6a1b8c1a0090141df05429bed2dbbd6d44341293362faf7d45bd31"},
         {"Fr3_m3_d1_sierra_preview.bmp", "9f0c53d9a99aa9d87cb45a10d9521d3c8cd219d3b416302beb54f95de171545d"},
         {"r3_m3_d1_sierra.TVR", "3e4af4cd3b38e0d5f730b6d1e9f6ec046646918dec637e22d9791d19be4bba33"},
         {"r3_m3_d1_sierra_preview.bmp", "48a65de8c706637893eb38d7e127b0399368a913e57ddc1a8cf9a3ffe8a71ea7"},
     }},
};

// Cuts the total out of the run report as the text between the key and the next space. A report
// without the key gives an empty string, which equals no total in the table, so the comparison
// fails with a readable message instead of substr throwing.
std::string report_total(const std::string& out) {
    const std::string key = "bestdistancemoyenneall=";
    // Takes the first occurrence, so the report must not print the same key with another value
    // earlier on.
    size_t at = out.find(key);
    if (at == std::string::npos) return "";
    at += key.size();
    // The second argument is a length, hence the subtraction: with the value starting at 123 and
    // the next space at 137, 14 characters are taken, as in "30712.02000000". If no space follows,
    // find gives npos, the length stays huge and substr stops at the end of the text.
    return out.substr(at, out.find(' ', at) - at);
}

// Ways every case runs: the machine's default thread count (no option), one and
// three threads, and one thread on the baseline code where the machine would
// choose AVX2 variants.
struct Threads {
    // Second half of the test's name, under the same limits as GoldenCase::name.
    const char* name;
    // Pasted straight behind the case's options, so one that is not empty must begin with a space.
    const char* option;
    // Shell command handed to run_tavrim along with the command line; the baseline entry uses it
    // to set an environment variable for its run.
    const char* shell_setup = "";
};
std::ostream& operator<<(std::ostream& out, const Threads& t) { return out << t.name; }
// baseline_code keeps --threads=1 so that it differs from one_thread in the environment variable
// alone. If only baseline_code fails, the cause is to be sought in the choice between AVX2 and
// baseline code and not in the threading.
const Threads kThreadCounts[] = {{"default_threads", ""},
                                 {"one_thread", " --threads=1"},
                                 {"three_threads", " --threads=3"},
                                 {"baseline_code", " --threads=1", "export TAVRIM_NO_AVX2=1"}};

// Needs no set-up of its own. The order in the tuple, case first and threads second, must agree
// with the std::get indices and with the arguments of Combine below.
class Golden : public testing::TestWithParam<std::tuple<GoldenCase, Threads>> {};

TEST_P(Golden, EveryFileHasItsDigest) {
    const GoldenCase& c = std::get<0>(GetParam());
    const Threads& t = std::get<1>(GetParam());
    // The scan at the end treats every entry it does not know as an error, so the folder must
    // start out empty and belong to this run alone.
    std::string dir = testsupport::make_temp_dir();
    std::string picture = std::string(c.name) + ".bmp";
    // copy_file throws if the target already exists, so a folder that was not fresh would fail
    // here and not be overwritten.
    fs::copy_file(testsupport::sample(c.sample), dir + "/" + picture);
    // Gathers every name allowed in the folder after the run. It starts with the picture because
    // the scan meets the inputs as well as the outputs.
    std::set<std::string> expected = {picture};
    if (c.companion) {
        // The companion is never named on the command line; its name and place beside the picture
        // are what link the two, here bis_companion.bmp and bis_companion_bis.bmp.
        std::string companion = std::string(c.name) + "_bis.bmp";
        fs::copy_file(testsupport::sample(c.companion), dir + "/" + companion);
        expected.insert(companion);
    }
    // For m4_bitmap_only with three threads this gives "-1 --mode=4 --threads=3
    // m4_bitmap_only.bmp". The picture is passed as a bare name, so the run has to take place in
    // dir.
    auto run = testsupport::run_tavrim(dir, std::string(c.options) + t.option + " " + picture, t.shell_setup);
    // Stops the test here, since after a failed run every later check would only add mismatches
    // that hide the real message. The checks below use EXPECT, so that one run shows everything
    // that differs.
    ASSERT_EQ(run.exit_code, 0) << c.name << ": " << run.err;
    // Checked ahead of the digests because it narrows the search: a different total means the
    // optimiser itself came to another result, while a right total with wrong files points to a
    // later stage.
    EXPECT_EQ(report_total(run.out), c.total) << c.name << ": the optimiser's total differs";
    // Lies beside the folder and not inside it, so it does not count as a file the encoder wrote.
    std::string out_file = dir + ".out";
    // Running times change from run to run, so a digest over the raw text could not stay constant.
    std::string masked = testsupport::mask_times(run.out);
    testsupport::write_file(out_file, testfiles::Bytes(masked.begin(), masked.end()));
    EXPECT_EQ(testfiles::sha256_of(out_file), c.out) << "standard output of case " << c.name;
    // Needs its own removal, as remove_all on the folder does not reach it.
    fs::remove(out_file);

    for (const Digest& d : c.files) {
        // Entered before the digest is compared, so a file with wrong content is reported once and
        // not a second time as unexpected.
        expected.insert(d.file);
        EXPECT_EQ(testfiles::sha256_of(dir + "/" + d.file), d.sha256) << "file " << d.file << " of case " << c.name;
    }
    // The reverse of the loop above: it finds files that no list mentions, such as a forgotten
    // temporary file or a preview nobody asked for. The iterator does not descend, so a stray
    // subfolder counts as one unexpected entry.
    for (const auto& entry : fs::directory_iterator(dir))
        EXPECT_TRUE(expected.count(entry.path().filename().string()))
            << "unexpected file " << entry.path().filename() << " in case " << c.name;
    // Also reached when an EXPECT has failed, so the files of a mismatch are gone afterwards; a
    // failed ASSERT returns earlier and leaves the folder in place.
    fs::remove_all(dir);
}

// Combine forms every pair, so the 21 cases and 4 thread setups make 84 tests, each starting the
// encoder once.
INSTANTIATE_TEST_SUITE_P(Samples, Golden, testing::Combine(testing::ValuesIn(kCases), testing::ValuesIn(kThreadCounts)),
                         [](const testing::TestParamInfo<Golden::ParamType>& info) {
                             // Replaces the default numbering with readable names such as
                             // m0_default_one_thread, which can be picked with --gtest_filter.
                             // GoogleTest rejects duplicate names and characters other than
                             // letters, digits and underscores, hence the underscore as separator.
                             return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
                         });

}  // namespace

