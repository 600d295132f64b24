package android.app;
import android.content.res.Configuration;
public class NativeActivity extends Activity {
    public void onConfigurationChanged(Configuration newConfig) {}
}
