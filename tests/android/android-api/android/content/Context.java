package android.content;
public abstract class Context {
    public static final String AUDIO_SERVICE = "audio";
    public static final String ACTIVITY_SERVICE = "activity";
    public abstract Object getSystemService(String name);
    public abstract void startActivity(Intent intent);
    public android.content.res.Resources getResources() { return null; }
}
